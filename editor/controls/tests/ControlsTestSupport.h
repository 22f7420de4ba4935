// The one Qt application of the controls' tests, their resources and a
// recorder of the alerts raised.
#pragma once

#include "AppAlerts.h"
#include "AppResources.h"
#include "TextString.h"

#include <QApplication>

#include <string>
#include <vector>

namespace controls_test {

inline QApplication& Qt()
{
    static int argc = 1;
    static char name[] = "controls_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    if (!GetAppResourceHandle()) LoadAppResources("ENU");
    return *app;
}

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
        return answer;
    }
    void PostAlertString(int, unsigned id, const TextString&) override { ids.push_back(id); }
    std::vector<unsigned> ids;
    std::vector<std::string> texts;
    int answer = 1;  // the button the user presses

private:
    AppAlertSink* previous_;
};

}  // namespace controls_test
