// A paint device that records what a QPainter draws on it as the records
// of a Windows or enhanced metafile: shapes as polygons and lines with
// their pens and brushes, images as stretched bitmaps, text as its
// outlines, clipping as rectangles. Coordinates are the device's pixels
// at the resolution given.
#pragma once

#include <QPaintDevice>
#include <memory>

#include "MetafileWriter.h"

namespace lwp {

class MetafilePaintEngine;

class MetafileRecorder : public QPaintDevice {
public:
    // A picture of width x height pixels at dpi pixels per inch; a Windows
    // metafile gets the anisotropic mapping with its window extent set to
    // the size, so that it can be played at any size. With recordedDpi
    // (0: dpi) the records hold coarser or finer units than the painter
    // draws in: the painter still sees dpi, the picture keeps its size.
    MetafileRecorder(MetafileKind kind, int width, int height, int dpi, int recordedDpi = 0);
    ~MetafileRecorder() override;

    QPaintEngine* paintEngine() const override;
    // The records written so far, for records a painter cannot express
    // (palettes, escapes); drawing through a painter may go on afterwards.
    MetafileWriter& Writer();
    // The metafile, once the painter has ended; its frame is the whole
    // device.
    Metafile Finish(const std::vector<Colour>& palette = {});
    // The picture's size in recorded units (rounded up).
    LPoint RecordedSize() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int width_;
    int height_;
    int dpi_;
    int recordedDpi_;
    std::unique_ptr<MetafileWriter> writer_;
    std::unique_ptr<MetafilePaintEngine> engine_;
};

}  // namespace lwp
