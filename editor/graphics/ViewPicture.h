// What the graphics service needs of a view to make the picture of a frame
// the view draws itself (a plot computed by the running engine): the view
// lives above the graphics layer and implements this for the call.
#pragma once

#include <cstdint>

#include "DibImage.h"
#include "FileSpec.h"
#include "platform/metafile/Metafile.h"

class QPaintDevice;

// A frame as the service sees it: the view's own object and its size in
// document units (1152 per inch).
struct ViewPictureFrame {
    const void* object = nullptr;
    std::int32_t width = 0, height = 0;
};

// What the view's drawing gave besides the recorded drawing.
struct ViewPictureResult {
    // 0 nothing: the recording stands; 1 a finished metafile (its box in
    // its own units, unitsPerInch to the inch); 2 a picture file.
    int kind = 0;
    lwp::Metafile metafile;
    lwp::LRect box;
    std::int32_t unitsPerInch = 0;
    FileSpec path;
};

class ViewPictureView {
public:
    virtual ~ViewPictureView() = default;
    // A computation engine runs and the program is not in its
    // no-computation state: only then can the view draw such a frame.
    virtual bool CanCompute() const = 0;
    // The view's device: logical pixels per inch, magnification in percent,
    // whether it is a screen (status messages show), its palette (null on
    // true-colour devices) and the window an export draws on (may be null).
    virtual std::int32_t LogPixelsX() const = 0;
    virtual std::int32_t LogPixelsY() const = 0;
    virtual std::int32_t Magnification() const { return 100; }
    virtual bool IsScreen() const { return false; }
    virtual const LogicalPalette* DevicePalette() const { return nullptr; }
    virtual const QPaintDevice* Window() const { return nullptr; }
    // Draws the frame for the drawing key into the device, whose
    // coordinates are hundredths of a millimetre from the top-left of the
    // picture's extent; false when nothing was drawn.
    virtual bool DrawGraphicObject(const ViewPictureFrame& frame, std::uint32_t key, QPaintDevice& device, ViewPictureResult& result) = 0;
};
