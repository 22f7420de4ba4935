// Where a document's windows stood when the last session was recorded, and
// putting them there again when it is restored.
#include <cstdio>

#include "ChildFrame.h"
#include "LumenwriteDoc.h"
#include "LumenwriteView.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

}  // namespace

void LumenwriteDoc::WriteSessionViewEntry(LumenwriteView& view, int m, IniDbase& settings) {
    WYRMDIChildWnd* frame = view.Frame();
    if (!frame) return;
    const QRect box = frame->isMaximized() || frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
    const int state = frame->isMaximized() ? kShowMaximized : frame->isMinimized() ? kShowMinimized : kShowNormal;
    char text[128];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,0,0,0", state, box.left(), box.top(), box.right() + 1,
                  box.bottom() + 1);
    settings.WriteKey(SessionKey(m, kSessionViews), TextString(text), RegistryStore::kHiveUser);
}

void LumenwriteDoc::RestoreSessionViewEntry(LumenwriteView& view, int m, IniDbase& settings) {
    WYRMDIChildWnd* frame = view.Frame();
    TextString entry;
    if (!frame || !settings.ReadValue(SessionKey(m, kSessionViews), entry, RegistryStore::kHiveUserThenMachine))
        return;
    int state = 0, left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(entry.c_str(), "%d,%d,%d,%d,%d", &state, &left, &top, &right, &bottom) != 5) return;
    // A rectangle without area (a missing or damaged entry) leaves the
    // window where a new one goes.
    if (right > left && bottom > top) {
        if (frame->isMaximized() || frame->isMinimized()) frame->showNormal();
        frame->setGeometry(left, top, right - left, bottom - top);
    }
    if (state == kShowMaximized) frame->showMaximized();
    else if (state == kShowMinimized) frame->showMinimized();
}
