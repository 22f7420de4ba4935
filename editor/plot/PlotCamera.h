// Coordinate systems of plots (the ten value names of the coordinate
// system attribute) with the conversions of points between them, the
// coordinate system of a plot item with its procedure text, and the camera
// of a 3-D plot, which keeps its points in a system of its own.
#pragma once

#include <cstdint>
#include <string>

using PlotXYZ = double[3];

namespace coordsys {
inline constexpr int kCartesian2d = 0, kPolar = 1, kPolarDegrees = 2, kProc2d = 3, kCartesian3d = 4, kCylindrical = 5,
                     kCylindricalDegrees = 6, kSpherical = 7, kSphericalDegrees = 8, kProc3d = 9;
}

double PlotConstant(int index);  // pi for 0 or less, e for 1 or more
int CoordinateSystemClass(int system);  // 2, 3, or 0 for the procedural systems and others
bool ToCartesian(int system, PlotXYZ& p);
bool FromCartesian(int system, PlotXYZ& p);
bool ConvertAngleValue(int from, int to, PlotXYZ& p);  // 2-D systems 0-2
bool ConvertPoint3D(int from, int to, PlotXYZ& p);  // 3-D systems 4-8
// An integer angle brought into -179 ... 180.
int NormaliseDegrees(int angle);

struct PlotCoordinateSystem {
    int kind = coordsys::kCartesian2d;
    std::string procedure;  // empty: none

    // "polar", or a name with a bracketed procedure ("spherical[...]"); an
    // unknown name with a procedure is proc2d, without one changes nothing.
    void ParseText(const std::string& text);
    std::string ToText() const;
};

class PlotCamera {
public:
    // Which values were given (and are written).
    static constexpr std::uint32_t kDistanceGiven = 1, kFocalPointGiven = 2, kOrientationGiven = 4, kViewingAngleGiven = 8;

    // Distance 1, polar angle and azimuth 45 degrees.
    static PlotCamera CreateDefault();

    int System() const { return system_; }
    void ChangeSystem(int system);
    bool GetPosition(PlotXYZ& out, int system) const;
    bool GetFocalPoint(PlotXYZ& out, int system) const;
    // The stored up vector, or the one derived from the position when none
    // was set.
    bool GetUpVector(PlotXYZ& out, int system) const;
    bool GetAbsolutePosition(PlotXYZ& out, int system) const;
    // Each setter answers whether the new point differs noticeably.
    bool SetPosition(const PlotXYZ& p, int system);
    bool SetFocalPoint(const PlotXYZ& p, int system);
    bool SetUpVector(const PlotXYZ& p, int system);
    bool PositionDiffers(const PlotXYZ& p, int system) const;
    bool FocalPointDiffers(const PlotXYZ& p, int system) const;
    bool UpVectorDiffers(const PlotXYZ& p, int system) const;

    double GetDistance() const;
    bool SetDistance(double r);
    int GetThetaDegrees() const;  // azimuth
    int GetPhiDegrees() const;  // polar angle
    bool SetThetaDegrees(int angle);
    bool SetPhiDegrees(int angle);
    bool GetViewingAngle(double& out) const;
    bool ViewingAngleDiffers(double angle) const;

    bool orientationFixed = false;
    bool orthogonalProjection = false;
    std::uint32_t givenMask = 0;
    double viewingAngle = 0;

private:
    int system_ = coordsys::kCartesian3d;
    double position_[3] = {0, 0, 0};
    double focalPoint_[3] = {0, 0, 0};
    double upVector_[3] = {0, 0, 0};
};

// The up direction for a camera at p (systems 4, 7 and 8).
void DefaultUpVector(const PlotXYZ& p, int system, PlotXYZ& out);
