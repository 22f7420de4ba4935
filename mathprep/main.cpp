#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mathprep/Program.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = mathprep::RunMathprep(args);
    // Everything is written and closed by now: the engine's tables and the
    // lists of a long document are left to the system instead of being
    // freed piece by piece (a few percent of a long document's run).
    std::fflush(nullptr);
    std::_Exit(status);
}
