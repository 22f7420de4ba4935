// Records the alerts raised while it lives, by id.
#pragma once

#include <vector>

#include "AppAlerts.h"
#include "TextString.h"

class AlertRecorder : public AppAlertSink {
public:
    AlertRecorder() : previous_(SetAppAlertSink(this)) {}
    ~AlertRecorder() override { SetAppAlertSink(previous_); }
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        ids.push_back(id);
        return 1;
    }
    void PostAlertString(int, unsigned id, const TextString&) override { ids.push_back(id); }
    std::vector<unsigned> ids;

private:
    AppAlertSink* previous_;
};
