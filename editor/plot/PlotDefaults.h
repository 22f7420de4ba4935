// Defaults of new frames and plots: the frame and plot lists of the program
// settings (section 1180, keys 1181 and 1184) or, when the document keeps
// its own (slots 45 and 48, first field 0), the document's, read into
// FrameDefaults.
#pragma once

#include <string>

#include "FrameDefaults.h"

class DocumentSlots;
class EngineSettings;

// Field k of the frame list (1-based) read at comma field k + offset:
// width, height, unit, vertical and wrap placement, float placement (as
// positions in their name lists), extra value (depth), four placement
// permissions.
void ParseFrameList(FrameDefaults& defaults, const std::string& text, int offset);
// Plot list: three flags and the snapshot resolution (kept when 0 or
// missing).
void ParsePlotList(FrameDefaults& defaults, const std::string& text, int offset);

// Makes FrameDefaults load through these lists. Without settings, the
// engine manager's settings are read at each load.
void InstallFrameDefaultsLoader(EngineSettings* settings = nullptr);

// Flags 1-3 of the plot list (false for any other); the snapshot resolution.
bool GetPlotFlag(const DocumentSlots* document, int which);
int GetDefaultSnapshotResolution(const DocumentSlots* document);
