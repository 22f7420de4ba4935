// Defaults of new frames and plots: the frame and plot lists of the program
// settings (section 1180, keys 1181 and 1184) or, when the document keeps
// its own (slots 45 and 48, first field 0), the document's, read into
// FrameDefaults.
#pragma once

#include <string>

#include "FrameDefaults.h"
#include "PlotAttributeValue.h"

class DocumentSlots;
class EngineSettings;

// Field k of the frame list (1-based) read at comma field k + offset:
// width, height, unit, vertical and wrap placement, float placement (as
// positions in their name lists), extra value (depth), four placement
// permissions.
void ParseFrameList(FrameDefaults& defaults, const std::string& text, int offset);
// What a frame list leaves unset, as new plot frames have always been:
// 3in by 2.25in measured in inches, in the line, neither alignment nor
// X/w flag; a record with no list at all may also float at the top,
// bottom or on a page.
void FillFrameDefaults(FrameDefaults& defaults);
// The frame list written back (twelve fields; with the document's flag
// field "0," in front when withFlag).
std::string FormatFrameList(const FrameDefaults& defaults, bool withFlag);
// A length in twips as a TeX length in the unit 1-4 (in, cm, pc, pt).
std::string TwipsLength(int twips, int unit);
// Plot list: three flags and the snapshot resolution (kept when 0 or
// missing).
void ParsePlotList(FrameDefaults& defaults, const std::string& text, int offset);

// Makes FrameDefaults load through these lists. Without settings, the
// engine manager's settings are read at each load.
void InstallFrameDefaultsLoader(EngineSettings* settings = nullptr);

// Flags 1-3 of the plot list (false for any other); the snapshot resolution.
bool GetPlotFlag(const DocumentSlots* document, int which);
int GetDefaultSnapshotResolution(const DocumentSlots* document);

// ---- Defaults of new plot items ----
// A plot setting is named by a selector 1-25: its group (settings key of
// section 1180 and document slot) and, in the 2-D or 3-D getter, its
// field and value-name table.
bool GetPlotSettingsGroup(int selector, bool threeD, int& key, int& slot);
// The setting's value: the position of the field's name in its table (0
// when not there) or the field's number; 0 for a selector without a
// group, 1 for one the getter has no row for. text receives the field.
int GetPlotSetting(const DocumentSlots* document, int selector, bool threeD, std::string* text = nullptr);
// The range keys of a plot type (axes, then the animation's in keys[3])
// and the axes they cover as range-set bits; answers the axis count.
int GetRangeSettingKeys(const PlotItemShape& shape, int plotType, int keys[4], std::uint32_t& mask);
bool GetAnimationSettingKey(int plotType, int& key);
// One axis' default range (stored only into an empty range) and point
// count (only when count is 0); a positive range starts at 1.
void GetDefaultRange(const DocumentSlots* document, int key, int axis, NumberValue& range, int& count, bool positive);
// The default bounds of axis 0-3 (3: the animation parameter) of a plot
// type as written; false when the type has no such default or a bound is
// missing.
bool GetDefaultRangeTexts(const DocumentSlots* document, int plotType, int axis, std::string& low, std::string& high);
// Start, end and frame rate of the plot type's animation setting;
// 0, 10, 5 without one.
PlotAnimation GetDefaultAnimation(const DocumentSlots* document, int plotType);
// A new item's styles, colours, ranges and grid sizes from the settings,
// where the item has none yet.
void ApplyItemDefaults(const DocumentSlots* document, int plotType, const PlotItemShape& shape, PlotAttributeStore& store, int variant);
void ApplyItemDefaultsFinal(const DocumentSlots* document, PlotAttributeStore& store, const PlotItemShape& shape, int plotType,
                            int variant);
