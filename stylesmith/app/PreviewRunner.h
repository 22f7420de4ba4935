// The TeX preview: the style is saved where the document will find it, the
// TeX program of the settings typesets the document (an item view's sample
// in the program folder, or a document of the user's), and once it has
// ended the viewer of the settings shows the result. The window that asked
// polls once a second with a timer; a TeX run longer than the time limit
// of the settings is stopped.
#pragma once

#include <string>

class QWidget;
class CStylesmithDoc;

// The document whose style is saved for a preview (the program's one).
void SetPreviewDocument(CStylesmithDoc* doc);

// sample: name is a file name in the program folder; else a full path.
void RunPreviewTeX(QWidget* window, const std::string& name, bool sample);
// From the asking window's timer: starts the viewer once TeX has ended.
void RunPreviewViewer(QWidget* window, int timerId, const std::string& name, bool sample);

// The state of the one preview run (for the program and the tests).
int PreviewTimerId();
bool PreviewPending();
bool PreviewRunning();
// The PDF a preview of that document gives.
std::string PreviewOutputPath(const std::string& name, bool sample);
// The preview runner of the item views, installed by the program.
void InstallPreviewRunner();
