// The one Qt application of the dialogs' tests, and a click on a cell of
// a bitmap palette.
#pragma once

#include "AppAlerts.h"
#include "BitmapGrid.h"
#include "TextString.h"

#include <QApplication>
#include <QMouseEvent>

#include <string>
#include <vector>

namespace dialogs_test {

inline QApplication& Qt()
{
    static int argc = 1;
    static char name[] = "dialogs_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A left click (or double click) in the middle of a palette's cell.
inline void Click(CBitmapGrid& grid, int cell, bool twice = false)
{
    const QPoint at = grid.CellRect(cell).center();
    QMouseEvent press(twice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, grid.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
}

// The alerts a dialog shows while the sink is installed: their ids and
// texts, each answered with `answer`.
class RecordedAlerts : public AppAlertSink {
public:
    RecordedAlerts() : previous_(SetAppAlertSink(this)) {}
    ~RecordedAlerts() override { SetAppAlertSink(previous_); }
    RecordedAlerts(const RecordedAlerts&) = delete;
    RecordedAlerts& operator=(const RecordedAlerts&) = delete;
    int ShowAlert(int, unsigned id, const TextString& text) override
    {
        ids.push_back(id);
        texts.push_back(text.str());
        return answer;
    }
    void PostAlertString(int, unsigned, const TextString&) override {}
    std::vector<unsigned> ids;
    std::vector<std::string> texts;
    int answer = 0;

private:
    AppAlertSink* previous_;
};

}  // namespace dialogs_test
