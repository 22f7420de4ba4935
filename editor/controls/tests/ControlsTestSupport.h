// The one Qt application of the controls' tests, their resources, a
// recorder of the alerts raised and a colour-name store in memory.
#pragma once

#include "AppAlerts.h"
#include "AppResources.h"
#include "ColourTable.h"
#include "TextString.h"

#include <QApplication>

#include <cstdint>
#include <map>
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

// The program's colour names, held in memory; counts the saves.
class FakeStore : public ColourNameStore {
public:
    std::map<std::uint32_t, std::string> names;
    int saves = 0;
    std::map<std::uint32_t, std::string> Names() override { return names; }
    void Replace(const std::map<std::uint32_t, std::string>& replacement) override
    {
        names = replacement;
        ++saves;
    }
};

}  // namespace controls_test
