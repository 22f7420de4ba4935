// The windows of another program on the X display: a program the editor
// started is waited for until it shows a window, and that window is
// brought to the front. Only an X display has a window list a program may
// read; on any other display (Wayland) nothing can be found, and the
// answer says so.
#pragma once

#include <sys/types.h>

#include <functional>

namespace lw::desktop {

enum class WindowWait {
    kRaised,  // a window of the process was found and brought to the front
    kNoWindow,  // the attempts ran out without a window
    kEnded,  // the process ended (or stopped being ours) first
    kNoWindowList,  // the display gives no list of other programs' windows
};

// Looks for a shown top-level window of process pid (its _NET_WM_PID) up to
// attempts times, pausing between attempts as pause says (given the
// milliseconds; it returns false to stop early), and brings the first one
// found to the front: through the window manager's active-window request
// when one runs, else by raising it and giving it the input focus.
WindowWait BringProcessWindowToFront(pid_t pid, int attempts, const std::function<bool(int)>& pause);

}  // namespace lw::desktop
