// The editor's side of the pictures an export filter asks for: formulas
// and frames drawn by a view as the document shows them, written as PNG
// files, or as metafiles when the filter asks for one, into a folder of
// the export's own, where the filter reads them.
#pragma once

#include <memory>
#include <string>

#include "FilterInterface.h"
#include "GraphicsState.h"

class LumenwriteView;

class ExportPictureHost {
public:
    // Draws through the view (not owned; it outlives the export).
    explicit ExportPictureHost(LumenwriteView* view);
    ~ExportPictureHost();
    ExportPictureHost(const ExportPictureHost&) = delete;
    ExportPictureHost& operator=(const ExportPictureHost&) = delete;

    // What the options record points at; null when no folder could be made.
    PictureServices* Services() { return folder_.empty() ? nullptr : &services_; }

private:
    // The formula renderer: the text (a formula, or paragraph tokens after
    // "\n\t\n") drawn, cropped to its ink and written at the state's full
    // path: a bitmap, or with metafile a metafile of the path's type.
    static int RenderPicture(GraphicsState* state, ByteBuffer* text, ByteBuffer* result, int metafile);

    LumenwriteView* view_;
    std::string folder_;
    GraphicsState graphics_;
    PictureServices services_;
};
