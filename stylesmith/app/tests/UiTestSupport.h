// What the window tests of the style editor share: one application object
// for the whole test program and a file's bytes.
#pragma once

#include <QApplication>

#include <string>

#include "StyleBase.h"

namespace stylesmith_ui_test {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "stylesmith_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *qApp;
}

inline std::string Contents(const std::string& path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

}  // namespace stylesmith_ui_test
