/*
 * Turns a string id and printf arguments into a text and passes it to the one installed sink, a
 * pointer shared by the whole program; without a sink, formatted alerts go to standard error and
 * posted ones are dropped.
 */
#include "AppAlerts.h"

#include <cstdarg>
#include <cstdio>

#include "TextConvert.h"

namespace {
AppAlertSink* gSink = nullptr;
}

AppAlertSink::~AppAlertSink() = default;

AppAlertSink* SetAppAlertSink(AppAlertSink* sink)
{
    AppAlertSink* previous = gSink;
    gSink = sink;
    return previous;
}

AppAlertSink* GetAppAlertSink() { return gSink; }

int ShowAlertFormatted(int type, unsigned stringId, ...)
{
    TextString format;
    TextString text;
    if (LoadResText(format, stringId)) {
        va_list args;
        va_start(args, stringId);
        text = FormatTextV(format.c_str(), args);
        va_end(args);
    }
    if (gSink) return gSink->ShowAlert(type, stringId, text);
    // An id without a string still leaves a trace here.
    if (text.IsEmpty()) std::fprintf(stderr, "alert %u\n", stringId);
    else std::fprintf(stderr, "%s\n", text.c_str());
    return AlertAnswer::kCancel;
}

void PostAlertString(int type, unsigned stringId)
{
    if (!gSink) return;
    gSink->PostAlertString(type, stringId, GetResText(stringId));
}
