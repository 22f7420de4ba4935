// Where a view's window stood when the last session was recorded, and
// putting it there again when the session is restored.
#include <cstdio>

#include "ChildFrame.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

// The show state of a view entry.
constexpr int kStateNormal = 0;
constexpr int kStateMaximized = 1;
constexpr int kStateMinimized = 2;

}  // namespace

void LumenwriteView::SaveViewForSession(int viewNumber, int& positionCounter, IniDbase& settings) {
    if (!frame_) return;
    // The editing executor keeps no positions of its own for the next
    // session: the range of saved-position texts stays empty (last = first - 1).
    const int firstPosition = positionCounter;
    const int state = frame_->isMaximized() ? kStateMaximized : frame_->isMinimized() ? kStateMinimized : kStateNormal;
    // Only a window in its normal state has a rectangle of its own.
    const QRect box = state == kStateNormal ? frame_->geometry() : QRect();
    char text[160];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d", state, box.isNull() ? 0 : box.left(),
                  box.isNull() ? 0 : box.top(), box.isNull() ? 0 : box.right() + 1, box.isNull() ? 0 : box.bottom() + 1,
                  firstPosition, positionCounter - 1, GetZoom());
    settings.WriteKey(LumenwriteDoc::SessionKey(viewNumber, LumenwriteDoc::kSessionViews), TextString(text),
                      RegistryStore::kHiveUser);
}

void LumenwriteView::RestoreViewFromSession(int viewNumber, IniDbase& settings) {
    TextString entry;
    if (!frame_ || !settings.ReadValue(LumenwriteDoc::SessionKey(viewNumber, LumenwriteDoc::kSessionViews), entry,
                                       RegistryStore::kHiveUserThenMachine))
        return;
    int fields[8] = {};
    const int read = std::sscanf(entry.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d", &fields[0], &fields[1], &fields[2],
                                 &fields[3], &fields[4], &fields[5], &fields[6], &fields[7]);
    if (read < 1) return;
    const int left = fields[1], top = fields[2], right = fields[3], bottom = fields[4];
    // A rectangle without area (a maximised or minimised window's, or a
    // damaged entry) leaves the window where a new one goes.
    if (read >= 5 && right > left && bottom > top) {
        if (frame_->isMaximized() || frame_->isMinimized()) frame_->showNormal();
        frame_->setGeometry(left, top, right - left, bottom - top);
    }
    if (fields[0] == kStateMaximized) frame_->showMaximized();
    else if (fields[0] == kStateMinimized) frame_->showMinimized();
    // The magnification (a 16-bit word); the window that takes the focus
    // is chosen after every window is restored.
    const int zoom = fields[7] & 0xFFFF;
    if (read >= 8 && controller_ && zoom >= 50 && zoom <= 400 && zoom != GetZoom()) ApplyMapping(zoom, true);
}
