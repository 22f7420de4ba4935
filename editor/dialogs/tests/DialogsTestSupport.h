// The one Qt application of the dialogs' tests.
#pragma once

#include <QApplication>

namespace dialogs_test {

inline QApplication& Qt() {
    static int argc = 1;
    static char name[] = "dialogs_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace dialogs_test
