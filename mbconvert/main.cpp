// mbconvert: writes the \U{xxxx} escapes of a LaTeX file as text of a
// multibyte code page. Exits with 1 after a successful conversion, 0
// otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "MultibyteConverter.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return mbconvert::Run(arguments, stdout, stderr);
}
