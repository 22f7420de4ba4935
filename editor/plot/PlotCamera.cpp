/*
 * Converts plot points between Cartesian, polar, cylindrical and spherical systems, reads and
 * writes a coordinate system with its bracketed procedure, and builds a 3-D camera on those
 * conversions. The camera keeps position, focal point and up vector in one current system: getters
 * copy a point and convert the copy, setters convert the caller's point into that system. Distance
 * and angle setters read the position in spherical form, replace one number and store it through
 * SetPosition. Whether a point changed is decided in spherical degrees, before the old point is
 * overwritten.
 */
#include "PlotCamera.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "PlotAttributes.h"
#include "PlotStrings.h"

namespace {

using plottext::TrimCopy;

const double kPi = 2 * std::asin(1.0);
const double kE = std::exp(1.0);
// The same id as plotattr::kCoordinateSystem. The positions of its value names are the coordsys
// numbers, so a position found by name can be stored as the kind directly.
constexpr int kSystemAttribute = 46;

bool Degrees(int system)
{
    return system == coordsys::kPolarDegrees || system == coordsys::kCylindricalDegrees || system == coordsys::kSphericalDegrees;
}
double ToRadians(double v, bool degrees) { return degrees ? v * kPi / 180 : v; }
double FromRadians(double v, bool degrees) { return degrees ? v * 180 / kPi : v; }

void Copy(PlotXYZ& to, const PlotXYZ& from) { std::memcpy(to, from, sizeof(PlotXYZ)); }

// Radius, polar angle and azimuth in degrees of a point, compared as the
// camera compares points.
bool Spherical(const PlotXYZ& p, int system, PlotXYZ& out)
{
    Copy(out, p);
    return ConvertPoint3D(system, coordsys::kSphericalDegrees, out);
}

// The radius may change by a tenth of a's radius and each angle by one degree before the points
// differ: radius 1 against 1.05 is the same, 1 against 1.2 is not. A zero radius in a cannot be
// divided by, so any other radius in b then differs. With both at the origin the angles count only
// if the caller asks.
bool Differs(const PlotXYZ& a, const PlotXYZ& b, bool anglesAtOrigin)
{
    if (a[0] != 0) return std::fabs((a[0] - b[0]) / a[0]) > 0.1 || std::fabs(a[1] - b[1]) > 1 || std::fabs(a[2] - b[2]) > 1;
    if (b[0] != 0) return true;
    return anglesAtOrigin && (std::fabs(a[1] - b[1]) > 1 || std::fabs(a[2] - b[2]) > 1);
}

// A stored angle in whole degrees: truncated, and brought into the range
// of int first (a full turn changes nothing). The angle comes back from
// a point in space: 30 can return as 29.999999999, which must not lose a
// degree on every save.
int WholeDegrees(double angle)
{
    if (!std::isfinite(angle)) return 0;
    const double nudge = angle < 0 ? -1e-7 : 1e-7;
    // The remainder keeps the sign, so the result lies in -359 ... 359; the angle getters still
    // pass it through NormaliseDegrees.
    return static_cast<int>(std::fmod(std::trunc(angle + nudge), 360.0));
}

}  // namespace

double PlotConstant(int index) { return index <= 0 ? kPi : kE; }

// The procedural systems 3 and 9 get 0, which is what makes both converters below refuse them.
int CoordinateSystemClass(int system)
{
    if (system >= 0 && system <= 2) return 2;
    if (system >= 4 && system <= 8) return 3;
    return 0;
}

// Polar and cylindrical share a branch because only the first two numbers change; a cylinder's
// height in p[2] stays as it is. The radius is saved first since p[0] is overwritten before p[1]
// is computed.
bool ToCartesian(int system, PlotXYZ& p)
{
    switch (system) {
    case 0:
    case 4: return true;
    case 1:
    case 2:
    case 5:
    case 6: {
        const double angle = ToRadians(p[1], Degrees(system));
        const double r = p[0];
        p[0] = r * std::cos(angle);
        p[1] = r * std::sin(angle);
        return true;
    }
    case 7:
    case 8: {
        const double polar = ToRadians(p[1], Degrees(system)), azimuth = ToRadians(p[2], Degrees(system));
        const double r = p[0];
        p[0] = r * std::sin(polar) * std::cos(azimuth);
        p[1] = r * std::sin(polar) * std::sin(azimuth);
        p[2] = r * std::cos(polar);
        return true;
    }
    default: return false;
    }
}

// acos yields only 0 to half a turn, so the sign of y selects the other half: (0, -2) gives radius
// 2 and acos(0) = 90, turned into -90 degrees. At radius 0 the angles are set to 0 instead of
// dividing by zero.
bool FromCartesian(int system, PlotXYZ& p)
{
    switch (system) {
    case 0:
    case 4: return true;
    case 1:
    case 2:
    case 5:
    case 6: {
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1]);
        double angle = r == 0 ? 0 : std::acos(p[0] / r);
        if (p[1] < 0) angle = -angle;
        p[0] = r;
        p[1] = FromRadians(angle, Degrees(system));
        return true;
    }
    case 7:
    case 8: {
        const double x = p[0], y = p[1], z = p[2];
        const double r = std::sqrt(x * x + y * y + z * z), rho = std::sqrt(x * x + y * y);
        double polar = 0, azimuth = 0;
        if (r != 0) {
            polar = std::acos(z / r);
            azimuth = rho == 0 ? 0 : std::acos(x / rho);
            if (y < 0) azimuth = -azimuth;
        }
        p[0] = r;
        p[1] = FromRadians(polar, Degrees(system));
        p[2] = FromRadians(azimuth, Degrees(system));
        return true;
    }
    default: return false;
    }
}

bool ConvertAngleValue(int from, int to, PlotXYZ& p)
{
    if (CoordinateSystemClass(from) != 2 || CoordinateSystemClass(to) != 2) return false;
    if (from == to) return true;
    if (from == 0) return FromCartesian(to, p);
    if (to == 0) return ToCartesian(from, p);
    // Only systems 1 and 2 are left here, and they differ, so the source alone decides the
    // direction; the radius is the same in both.
    p[1] = from == 2 ? kPi * p[1] / 180 : p[1] * 180 / kPi;
    return true;
}

// Cylindrical and spherical points convert directly, not by way of Cartesian. That keeps the
// azimuth as given, even at radius 0 or at 270 degrees, which a Cartesian detour would return as 0
// or -90.
bool ConvertPoint3D(int from, int to, PlotXYZ& p)
{
    if (CoordinateSystemClass(from) != 3 || CoordinateSystemClass(to) != 3) return false;
    if (from == to) return true;
    if (from == 4) return FromCartesian(to, p);
    if (to == 4) return ToCartesian(from, p);
    const bool fromCylinder = from == 5 || from == 6, toCylinder = to == 5 || to == 6;
    if (fromCylinder == toCylinder) {
        // The same shape in other units: every angle converts.
        const int last = fromCylinder ? 1 : 2;
        for (int i = 1; i <= last; ++i) p[i] = FromRadians(ToRadians(p[i], Degrees(from)), Degrees(to));
        return true;
    }
    if (fromCylinder) {
        const double rho = p[0], angle = ToRadians(p[1], Degrees(from)), z = p[2];
        const double r = std::sqrt(z * z + rho * rho);
        double polar = r == 0 ? 0 : std::acos(z / r);
        // A negative cylinder radius becomes a negative polar angle while the azimuth stays.
        // Radius -2 at height 0 gives polar -90, and the conversion below turns that back into 2 *
        // sin(-90) = -2.
        if (rho < 0) polar = -polar;
        p[0] = r;
        p[1] = FromRadians(polar, Degrees(to));
        p[2] = FromRadians(angle, Degrees(to));
        return true;
    }
    const double r = p[0], polar = ToRadians(p[1], Degrees(from)), azimuth = ToRadians(p[2], Degrees(from));
    p[0] = r * std::sin(polar);
    p[1] = FromRadians(azimuth, Degrees(to));
    p[2] = r * std::cos(polar);
    return true;
}

// Whole turns are removed by integer division, with 180 kept and -180 mapped to 180. For 270, (270
// + 179) / 360 = 1 turn, giving -90; for -180, (180 + 180) / 360 = 1 turn, giving 180.
int NormaliseDegrees(int angle)
{
    long long a = angle;  // no overflow near the ends of int
    if (a > 180) a -= 360 * ((a + 179) / 360);
    if (a <= -180) a += 360 * ((180 - a) / 360);
    return static_cast<int>(a);
}

void PlotCoordinateSystem::ParseText(const std::string& text)
{
    const std::size_t open = text.find('[');
    if (open == std::string::npos) {
        const int found = FindAttributeValueName(kSystemAttribute, text);
        if (found >= 0) kind = found;
        return;
    }
    const std::string name = TrimCopy(text.substr(0, open));
    // The last closing bracket ends the procedure, so brackets nested inside it survive:
    // "spherical[a[1]]" yields "a[1]". Without a closing bracket the procedure is empty, but the
    // name is still looked up.
    const std::size_t close = text.rfind(']');
    procedure = close != std::string::npos && close > open ? text.substr(open + 1, close - open - 1) : std::string();
    const int found = FindAttributeValueName(kSystemAttribute, name);
    kind = found >= 0 ? found : coordsys::kProc2d;
}

std::string PlotCoordinateSystem::ToText() const
{
    std::string out = GetAttributeValueName(kSystemAttribute, kind);
    if (!procedure.empty()) out += "[" + procedure + "]";
    return out;
}

// The focal point stays at the origin and the up vector at zero, which GetUpVector takes as not
// set.
PlotCamera PlotCamera::CreateDefault()
{
    PlotCamera camera;
    camera.system_ = coordsys::kSphericalDegrees;
    camera.position_[0] = 1;
    camera.position_[1] = 45;
    camera.position_[2] = 45;
    return camera;
}

// Expects a system from 4 to 8, as the points cannot be converted to another. An unset up vector
// stays unset, because (0, 0, 0) converts to (0, 0, 0) between these systems.
void PlotCamera::ChangeSystem(int system)
{
    if (system == system_) return;
    ConvertPoint3D(system_, system, position_);
    ConvertPoint3D(system_, system, focalPoint_);
    ConvertPoint3D(system_, system, upVector_);
    system_ = system;
}

bool PlotCamera::GetPosition(PlotXYZ& out, int system) const
{
    Copy(out, position_);
    return ConvertPoint3D(system_, system, out);
}

bool PlotCamera::GetFocalPoint(PlotXYZ& out, int system) const
{
    Copy(out, focalPoint_);
    return ConvertPoint3D(system_, system, out);
}

bool PlotCamera::GetUpVector(PlotXYZ& out, int system) const
{
    if (upVector_[0] == 0 && upVector_[1] == 0 && upVector_[2] == 0) {
        Copy(out, upVector_);
        // Derived in the camera's own system and converted afterwards. The zero copied above
        // remains for cylindrical systems, for which DefaultUpVector writes nothing.
        DefaultUpVector(position_, system_, out);
    } else {
        Copy(out, upVector_);
    }
    return system == system_ || ConvertPoint3D(system_, system, out);
}

// The stored position is relative to the focal point. The two are added in Cartesian form because
// radii and angles cannot be summed number by number.
bool PlotCamera::GetAbsolutePosition(PlotXYZ& out, int system) const
{
    PlotXYZ focal;
    GetPosition(out, coordsys::kCartesian3d);
    GetFocalPoint(focal, coordsys::kCartesian3d);
    for (int i = 0; i < 3; ++i) out[i] += focal[i];
    return FromCartesian(system, out);
}

bool PlotCamera::PositionDiffers(const PlotXYZ& p, int system) const
{
    PlotXYZ a, b;
    Spherical(p, system, a);
    Spherical(position_, system_, b);
    return Differs(a, b, false);
}

bool PlotCamera::FocalPointDiffers(const PlotXYZ& p, int system) const
{
    PlotXYZ a, b;
    Spherical(p, system, a);
    Spherical(focalPoint_, system_, b);
    return Differs(a, b, true);
}

// Compares direction only; the length matters just for being zero or not. The stored side may be
// the derived vector, so passing that same direction to an unset camera is no difference.
bool PlotCamera::UpVectorDiffers(const PlotXYZ& p, int system) const
{
    PlotXYZ a, b;
    Spherical(p, system, a);
    GetUpVector(b, coordsys::kSphericalDegrees);
    if ((a[0] == 0) != (b[0] == 0)) return true;
    return std::fabs(a[1] - b[1]) > 1 || std::fabs(a[2] - b[2]) > 1;
}

// The comparison must come before the copy, which destroys the old point. The new point is stored
// even when the answer is false, so small steps are not lost.
bool PlotCamera::SetPosition(const PlotXYZ& p, int system)
{
    const bool differs = PositionDiffers(p, system);
    Copy(position_, p);
    ConvertPoint3D(system, system_, position_);
    return differs;
}

bool PlotCamera::SetFocalPoint(const PlotXYZ& p, int system)
{
    const bool differs = FocalPointDiffers(p, system);
    Copy(focalPoint_, p);
    ConvertPoint3D(system, system_, focalPoint_);
    return differs;
}

bool PlotCamera::SetUpVector(const PlotXYZ& p, int system)
{
    const bool differs = UpVectorDiffers(p, system);
    Copy(upVector_, p);
    ConvertPoint3D(system, system_, upVector_);
    return differs;
}

// A spherical camera can hold a negative radius, hence the absolute value.
double PlotCamera::GetDistance() const
{
    PlotXYZ p;
    GetPosition(p, coordsys::kSpherical);
    return std::fabs(p[0]);
}

// The direction is kept. Setting 0 on a spherical camera preserves its angles, while a Cartesian
// one collapses to the origin and a later distance then runs along the positive z axis.
bool PlotCamera::SetDistance(double r)
{
    PlotXYZ p;
    GetPosition(p, coordsys::kSpherical);
    p[0] = r;
    return SetPosition(p, coordsys::kSpherical);
}

int PlotCamera::GetThetaDegrees() const
{
    PlotXYZ p;
    GetPosition(p, coordsys::kSphericalDegrees);
    return NormaliseDegrees(WholeDegrees(p[2]));
}

int PlotCamera::GetPhiDegrees() const
{
    PlotXYZ p;
    GetPosition(p, coordsys::kSphericalDegrees);
    return NormaliseDegrees(WholeDegrees(p[1]));
}

// Radius and polar angle are written back as read. A turn from 45 to 46 degrees is stored but
// answers false, since only more than one degree counts as a difference.
bool PlotCamera::SetThetaDegrees(int angle)
{
    PlotXYZ p;
    GetPosition(p, coordsys::kSphericalDegrees);
    p[2] = NormaliseDegrees(angle);
    return SetPosition(p, coordsys::kSphericalDegrees);
}

bool PlotCamera::SetPhiDegrees(int angle)
{
    PlotXYZ p;
    GetPosition(p, coordsys::kSphericalDegrees);
    p[1] = NormaliseDegrees(angle);
    return SetPosition(p, coordsys::kSphericalDegrees);
}

// Zero stands for no viewing angle; out is written in that case too.
bool PlotCamera::GetViewingAngle(double& out) const
{
    out = viewingAngle;
    return viewingAngle != 0;
}

bool PlotCamera::ViewingAngleDiffers(double angle) const { return viewingAngle != 0 ? std::fabs(viewingAngle - angle) > 0.1 : angle != 0; }

// Gives a unit vector at right angles to p, in the vertical plane through p and leaning upwards:
// (1, 0, 1) yields about (-0.71, 0, 0.71). On the z axis that plane is undefined, so the Cartesian
// branch takes the y direction, signed by z.
void DefaultUpVector(const PlotXYZ& p, int system, PlotXYZ& out)
{
    if (system == coordsys::kCartesian3d) {
        const double x = p[0], y = p[1], z = p[2];
        const double d = x * x + y * y;
        if (d != 0) {
            const double f = std::sqrt(d + z * z), g = f * std::sqrt(d);
            out[0] = -x * z / g;
            out[1] = -y * z / g;
            out[2] = std::sqrt(d) / f;
        } else {
            out[0] = 0;
            out[1] = z >= 0 ? 1 : -1;
            out[2] = 0;
        }
    } else if (system == coordsys::kSpherical || system == coordsys::kSphericalDegrees) {
        const double half = system == coordsys::kSpherical ? kPi : 180;
        // The remainder is within one turn of zero, so a single correction brings it into (-half,
        // half]. Moving a quarter turn towards zero then keeps the up vector from pointing below
        // the horizontal: polar 135 gives 45, and 45 gives -45.
        double polar = std::fmod(p[1], 2 * half);
        if (polar > half) polar -= 2 * half;
        if (polar <= -half) polar += 2 * half;
        out[0] = 1;
        out[1] = polar >= 0 ? polar - half / 2 : polar + half / 2;
        out[2] = p[2];
    }
}
