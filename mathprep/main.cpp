#include <string>
#include <vector>

#include "mathprep/Program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return mathprep::RunMathprep(args);
}
