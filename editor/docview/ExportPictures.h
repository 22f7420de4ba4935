// The editor's side of the pictures an export filter asks for: formulas
// and frames drawn by a view as the document shows them, written as PNG
// files, or as metafiles when the filter asks for one, into a folder of
// the export's own, where the filter reads them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "FilterInterface.h"
#include "GraphicsState.h"

class ExportGraphicsSettings;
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
    // From now on a picture is named by the export's graphics settings:
    // their template for pictures made by the program, filled with the
    // picture's number, in their folder.
    void NameBy(std::unique_ptr<ExportGraphicsSettings> settings);

private:
    // The formula renderer: the text (a formula, or paragraph tokens after
    // "\n\t\n") drawn, cropped to its ink and written at the state's full
    // path: a bitmap, or with metafile a metafile of the path's type.
    static int RenderPicture(GraphicsState* state, ByteBuffer* text, ByteBuffer* result, int metafile);
    // Gives the state's picture its name by the settings (when there are
    // some): a name that would leave the folder keeps the state's own.
    void NamePicture(GraphicsState& state);

    LumenwriteView* view_;
    std::string folder_;
    GraphicsState graphics_;
    PictureServices services_;
    std::unique_ptr<ExportGraphicsSettings> names_;
    std::map<std::string, int> namesGiven_;  // name -> the picture's number
};
