// The EPS converter the editor runs for metafile exports: wmf2eps FILE
// writes FILE's name with the extension ".eps" beside it. Exit code 0 when
// the EPS file was written; the reason otherwise on standard error.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/metafile/MetafileEps.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wmf2eps FILE.wmf|FILE.emf\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const std::filesystem::path input(argv[1]);
    std::filesystem::path output = input;
    output.replace_extension(".eps");
    std::string why;
    if (!lwp::ConvertMetafileFileToEps(input.string(), output.string(), &why)) {
        std::fprintf(stderr, "wmf2eps: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
