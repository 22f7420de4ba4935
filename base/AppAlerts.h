// Alerts by string id.
//
// An alert is a user-interface string (looked up by id in the
// application's resource module) formatted printf-style with the caller's
// arguments. The application installs an alert sink that shows the text
// (a message box, a status line, a log in tests); this module only formats
// and hands over.
//
// Answers of the types with a choice (AlertWarnYesNo to AlertRetryCancel):
// 1 OK, 2 Yes, 3 No, 4 Retry, 0 Cancel. Types without a choice answer 0.
#pragma once

#include <type_traits>

#include "TextString.h"

// Alert types: what the box shows (its icon and caption) and the buttons it
// offers.
enum AlertType : unsigned {
    AlertError = 0,  // an error: OK
    AlertWarning = 1,  // a warning: OK
    AlertInfo = 2,  // information: OK (also any type above AlertRetryCancel)
    AlertWarnYesNo = 3,  // a warning asking Yes or No
    AlertWarnYesNoDefNo = 4,  // the same, No the default button
    AlertOkCancel = 5,  // a question: OK or Cancel
    AlertOkCancelDefCancel = 6,  // the same, Cancel the default button
    AlertAskYesNo = 7,  // a question: Yes or No
    AlertAskYesNoDefNo = 8,  // the same, No the default button
    AlertYesNoCancel = 9,  // a question: Yes, No or Cancel
    AlertYesNoCancelDefNo = 10,  // the same, No the default button
    AlertYesNoCancelDefCancel = 11,  // the same, Cancel the default button
    AlertRetryCancel = 12,  // a question: Retry or Cancel
};

namespace AlertAnswer {
inline constexpr int kCancel = 0;
inline constexpr int kOk = 1;
inline constexpr int kYes = 2;
inline constexpr int kNo = 3;
inline constexpr int kRetry = 4;
}  // namespace AlertAnswer

// Where alerts go. The application installs one at start-up; tests install
// one to see which alerts were raised.
class AppAlertSink {
public:
    virtual ~AppAlertSink();
    // Shows an alert and returns the user's answer (see above). text is the
    // formatted string; empty when the id has no string.
    virtual int ShowAlert(int type, unsigned stringId, const TextString& text) = 0;
    // Passes on a text without waiting for an answer.
    virtual void PostAlertString(int type, unsigned stringId, const TextString& text) = 0;
};

// Installs the sink (not owned; null removes it). Returns the sink that was
// installed before, so that a caller can put it back.
AppAlertSink* SetAppAlertSink(AppAlertSink* sink);
AppAlertSink* GetAppAlertSink();

// Formats string stringId with the printf arguments and hands it to the
// sink, returning the sink's answer. Without a sink nobody can answer: the
// text is written to standard error as one line and the answer is 0, the
// answer of a type without a choice (for the question types 0 is Cancel).
int ShowAlertFormatted(int type, unsigned stringId, ...);

// The same, with the arguments checked as the compiler compiles the call:
// only numbers and pointers can go through printf's arguments. A text
// object (a TextString, a std::string) passed for a %s would be read as a
// pointer and crash, or pass unnoticed where one compiler allows it.
template <class... Args> int ShowAlert(int type, unsigned stringId, Args... args)
{
    static_assert((std::is_scalar_v<Args> && ...), "pass a text as its c_str(): a class object cannot be a printf argument");
    return ShowAlertFormatted(type, stringId, args...);
}

// Passes the text of stringId to the sink; without a sink nothing happens.
void PostAlertString(int type, unsigned stringId);
