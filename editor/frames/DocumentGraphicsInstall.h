// Installing the document graphics table: kept apart from DocumentGraphics.h
// so that the application shell need not see the document file's headers.
#pragma once

#include <functional>

#include "EditorServices.h"

class GraphicsService;
class QPaintDevice;

// Makes every document file keep a DocumentGraphics table over the service
// (null: documents keep none).
void InstallDocumentGraphics(GraphicsService* service);

// The window (a view) whose device the graphics exports convert on; null
// or a hook answering null: no window, and the frames write the pixels of
// the program's own decoder. Answers the previous hook.
