// The one application object of the typesetting window tests.
#pragma once

#include <QApplication>

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "typesetui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
