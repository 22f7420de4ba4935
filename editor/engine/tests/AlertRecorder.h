// Records the alerts raised while it lives, by id.
#pragma once

#include <string>
#include <vector>

#include "AppAlerts.h"
#include "TextString.h"

// Installs itself as the alert sink and puts the previous one back at its end, so nested recorders
// must end in reverse order. Posted alerts add an id but no text, so the two lists need not line
// up.
class AlertRecorder : public AppAlertSink {
public:
    AlertRecorder() : previous_(SetAppAlertSink(this)) {}
    ~AlertRecorder() override { SetAppAlertSink(previous_); }
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;
    int ShowAlert(int, unsigned id, const TextString& text) override
    {
        ids.push_back(id);
        texts.push_back(text.str());
        return 1;
    }
    void PostAlertString(int, unsigned id, const TextString&) override { ids.push_back(id); }
    std::vector<unsigned> ids;
    std::vector<std::string> texts;  // as shown, of ShowAlert

private:
    AppAlertSink* previous_;
};
