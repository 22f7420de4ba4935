/*
 * Looks on the X display for a shown window of a given process and puts it in front, trying again
 * at intervals while the process lives. The one public function opens its own connection, looks up
 * its three atoms once and then, on each attempt, reads the window list and the pid property of
 * the listed windows. The X helpers wait for the reply to their request and free it, and a missing
 * reply counts as nothing found. No state outlives a call.
 */
#include "platform/desktop/ProcessWindows.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace lw::desktop {

namespace {

// Closes the connection on every way out of the function, also after a failed connect: xcb hands
// back an object for that too, and it must be disconnected as well.
struct Connection {
    xcb_connection_t* handle = nullptr;
    ~Connection()
    {
        if (handle) xcb_disconnect(handle);
    }
};

// The atom is looked up but not created (the 1), so a name the server does not know yet gives
// XCB_ATOM_NONE, as a lost reply does. That value must be tested for before the atom is used.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The 32-bit values of a window property (empty when it has none).
std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    if (property == XCB_ATOM_NONE) return values;
    // The length is asked for in 32-bit units, so at most 4096 values come back.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096),
                                                             nullptr);
    // An absent property has format 0, and one of another type than asked for comes without a
    // value, so both give an empty result. The value length is in bytes: 12 bytes are 3 values.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// A window destroyed since it was listed gives no reply and counts as not shown.
bool Viewable(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                                                               nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// Whether the process has ended: gone, or only a zombie left.
bool Ended(pid_t pid)
{
    // Signal 0 sends nothing and only asks whether the pid exists. A refusal for lack of rights
    // still means that it does, hence the test for ESRCH alone.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The program name stands in parentheses and may itself hold blanks and ')', so the state
    // letter is counted from the last ')': in "42 (a) b) Z 1" it is two characters further on. An
    // unreadable file leaves the text empty, and the process counts as running.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

}  // namespace

WindowWait BringProcessWindowToFront(pid_t pid, int attempts, const std::function<bool(int)>& pause)
{
    // Another kind of display keeps its windows to itself.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return WindowWait::kNoWindowList;
    Connection connection;
    int screenNumber = 0;
    connection.handle = xcb_connect(display, &screenNumber);
    if (!connection.handle || xcb_connection_has_error(connection.handle)) return WindowWait::kNoWindowList;
    xcb_connection_t* c = connection.handle;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // The display name may choose a screen: ":0.1" gives 1, so one step is taken. When the server
    // has fewer screens, rem reaches 0 and the search is given up.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return WindowWait::kNoWindowList;
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t clientList = Atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = Atom(c, "_NET_WM_PID");
    const xcb_atom_t activeWindow = Atom(c, "_NET_ACTIVE_WINDOW");

    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // Tested before each look, so that a program that failed at its start is reported at once
        // and not after all the attempts.
        if (Ended(pid)) return WindowWait::kEnded;
        // The window manager's list of managed windows; without a manager,
        // the root's own children.
        std::vector<uint32_t> windows = Cardinals(c, root, clientList, XCB_ATOM_WINDOW);
        const bool managed = !windows.empty();
        if (!managed) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree);
                windows.assign(children, children + xcb_query_tree_children_length(tree));
            }
            std::free(tree);
        }
        for (const uint32_t window : windows) {
            const std::vector<uint32_t> owner = Cardinals(c, window, wmPid, XCB_ATOM_CARDINAL);
            // The pid is compared first, which spares the round trip of Viewable for windows of
            // other programs.
            if (owner.empty() || static_cast<pid_t>(owner.front()) != pid || !Viewable(c, window)) continue;
            if (managed && activeWindow != XCB_ATOM_NONE) {
                // Asked of the window manager, as a pager would (source 2).
                xcb_client_message_event_t event{};
                event.response_type = XCB_CLIENT_MESSAGE;
                event.format = 32;
                event.window = window;
                event.type = activeWindow;
                event.data.data32[0] = 2;
                event.data.data32[1] = XCB_CURRENT_TIME;
                // Sent to the root with the two substructure masks, because the window manager is
                // the client that listens there with them.
                xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                               reinterpret_cast<const char*>(&event));
            } else {
                const uint32_t above = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
                // The server refuses the focus to a window that is not viewable, so the Viewable
                // test above has to come first.
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
            }
            // A round trip before the connection closes: requests still
            // unread when a client goes away may be dropped by the server
            // (the window was raised but never got the keyboard).
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            return WindowWait::kRaised;
        }
        // No pause follows the last attempt: three attempts pause at most twice. An empty pause
        // function makes the attempts follow each other at once, and a false answer ends the wait
        // as kNoWindow.
        if (attempt < attempts && pause && !pause(1000)) break;
    }
    return WindowWait::kNoWindow;
}

}  // namespace lw::desktop
