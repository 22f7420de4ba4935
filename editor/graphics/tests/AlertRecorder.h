// Records the ids of the alerts shown while it lives (the graphics tests'
// alert sink).
#pragma once

#include <vector>

#include "AppAlerts.h"

namespace graphics_test {

class Alerts : public AppAlertSink {
public:
    Alerts() : previous_(SetAppAlertSink(this)) {}
    ~Alerts() override { SetAppAlertSink(previous_); }
    int ShowAlert(int, unsigned id, const TextString&) override
    {
        shown.push_back(id);
        return 0;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> shown;

private:
    AppAlertSink* previous_;
};

}  // namespace graphics_test
