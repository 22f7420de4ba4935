// The marks of invisible characters (spaces of their kinds, the paragraph's
// end, discretionary hyphens, breaks): how wide they are and how they are
// drawn on a view's screen. The view's display flag 0x1 hides them; printed
// pages, previews and pictures never show them.
#pragma once

#include "SpaceKinds.h"

class ViewMarks : public SpaceViewServices {
public:
    std::int32_t SpaceWidth(TextDrawState& state, std::int32_t type) override;
    bool ShowsMarks(TextDrawState& state) override;
    void DrawSpace(TextDrawState& state, DrawPoint pen, const Extent& extent, std::int32_t type) override;

    // The mark character of a kind (0 for the kinds drawn as a rule or a box).
    static char16_t MarkCharacter(std::int32_t type);
};

// Makes the views' marks the ones spaces measure and draw with (once; a
// service installed before stays).
void InstallViewMarks();
