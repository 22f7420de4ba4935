// rescomp: compiles resource scripts into one resource bundle.
//   rescomp -o <bundle> <script> [<script> ...]
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RcCompiler.h"

int main(int argc, char** argv)
{
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An -o with nothing after it is taken as an input, and a second -o replaces the first.
        if (arg == "-o" && i + 1 < argc) output = argv[++i];
        else inputs.push_back(arg);
    }
    if (output.empty() || inputs.empty()) {
        std::fprintf(stderr, "usage: rescomp -o <bundle> <script> [<script> ...]\n");
        // Status 2 means wrong usage, 1 a failed read, compile or write.
        return 2;
    }
    // The items of all scripts gather here, so an id used in two scripts is caught, and the bundle
    // is written only after every script has compiled.
    std::vector<lwp::BundleItem> items;
    for (const std::string& input : inputs) {
        // Binary mode hands the script's line endings to the compiler unchanged.
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "rescomp: cannot read %s\n", input.c_str());
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!rescomp::CompileScript(text.str(), input, items, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    if (!lwp::WriteBundle(output, items)) {
        std::fprintf(stderr, "rescomp: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
