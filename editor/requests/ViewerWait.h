// Request 167 (req::ReqWaitForViewer): the view waits while a plot viewer opened for work is open.
// The session that opened the viewer routes it queued; the view asks the
// test, with the owner (argument 2) and the plot handle (argument 3),
// until it answers false. Argument 1 the test (ViewerOpenTest*), argument
// 4 the name of the event the viewer's closing signals.
#pragma once

#include <cstdint>

#include "RequestCodes.h"

struct ViewerOpenTest {
    // False once the viewer of the handle is no longer open, and for an
    // owner that no longer exists.
    bool (*isOpen)(void* owner, std::int32_t handle);
};
