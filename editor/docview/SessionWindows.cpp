// Where a view's window stood and where its caret was when the last
// session was recorded, and putting both back when it is restored.
#include <cstdio>
#include <vector>

#include "ChildFrame.h"
#include "EditController.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "TextConvert.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

// The show state of a view entry.
constexpr int kStateNormal = 0;
constexpr int kStateMaximized = 1;
constexpr int kStateMinimized = 2;

}  // namespace

void LumenwriteView::SaveViewForSession(int viewNumber, int& positionCounter, IniDbase& settings)
{
    if (!frame_) return;
    // The caret (and the other end of a selection) as location texts, so
    // that the next session opens the window where the user left it; a
    // location holds bytes of any value, so it is stored in hexadecimal.
    const int firstPosition = positionCounter;
    if (controller_) {
        std::vector<TextString> places = {controller_->Caret().WriteLocation()};
        if (const EditPosition* other = controller_->OtherEnd()) places.push_back(other->WriteLocation());
        for (const TextString& place : places)
            settings.WriteKey(LumenwriteDoc::SessionKey(positionCounter++, LumenwriteDoc::kSessionPositions), TextToHex(place),
                              RegistryStore::kHiveUser);
    }
    const int state = frame_->isMaximized() ? kStateMaximized : frame_->isMinimized() ? kStateMinimized : kStateNormal;
    // Only a window in its normal state has a rectangle of its own.
    const QRect box = state == kStateNormal ? frame_->geometry() : QRect();
    char text[160];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d", state, box.isNull() ? 0 : box.left(), box.isNull() ? 0 : box.top(),
                  box.isNull() ? 0 : box.right() + 1, box.isNull() ? 0 : box.bottom() + 1, firstPosition, positionCounter - 1, GetZoom());
    settings.WriteKey(LumenwriteDoc::SessionKey(viewNumber, LumenwriteDoc::kSessionViews), TextString(text), RegistryStore::kHiveUser);
}

void LumenwriteView::RestoreViewFromSession(int viewNumber, IniDbase& settings)
{
    TextString entry;
    if (!frame_ || !settings.ReadValue(LumenwriteDoc::SessionKey(viewNumber, LumenwriteDoc::kSessionViews), entry,
                                       RegistryStore::kHiveUserThenMachine))
        return;
    int fields[8] = {};
    const int read = std::sscanf(entry.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
                                 &fields[5], &fields[6], &fields[7]);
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
    // The caret where it was: the view's executor starts again at the saved
    // places (a place the document no longer has leaves it at the start).
    if (read >= 7 && controller_ && fields[6] >= fields[5]) {
        TextString places[2];
        for (int k = 0; k < 2 && fields[5] + k <= fields[6]; ++k) {
            TextString stored;
            if (settings.ReadValue(LumenwriteDoc::SessionKey(fields[5] + k, LumenwriteDoc::kSessionPositions), stored,
                                   RegistryStore::kHiveUserThenMachine))
                places[k] = HexToTextBytes(stored);
        }
        if (!places[0].IsEmpty()) StartEditing(places[0].c_str(), places[1].c_str());
    }
    // The magnification (a 16-bit word); the window that takes the focus
    // is chosen after every window is restored.
    const int zoom = fields[7] & 0xFFFF;
    if (read >= 8 && controller_ && zoom >= 50 && zoom <= 400 && zoom != GetZoom()) ApplyMapping(zoom, true);
}
