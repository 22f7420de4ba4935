// The one Qt application of the dialogs' tests, and a click on a cell of
// a bitmap palette.
#pragma once

#include "BitmapGrid.h"

#include <QApplication>
#include <QMouseEvent>

namespace dialogs_test {

inline QApplication& Qt() {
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
    QMouseEvent press(twice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, grid.mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &press);
}

}  // namespace dialogs_test
