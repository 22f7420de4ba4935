// A long document for the benchmarks that open it in the program: the
// bodies of testdata's structure and mathematics documents, repeated (their
// labels dropped, so that no label is defined twice) to about 3,200
// characters a page, in a folder of its own (config, run, tmp and docs
// below it).
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

namespace bench_document {

constexpr int kPages = 300;
constexpr std::size_t kCharactersPerPage = 3200;

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Body(const std::string& document) {
    const std::size_t begin = document.find("\\begin{document}");
    const std::size_t end = document.find("\\end{document}");
    if (begin == std::string::npos || end == std::string::npos) return std::string();
    const std::string body = document.substr(begin + 16, end - begin - 16);
    return std::regex_replace(body, std::regex("\\\\label\\{[^}]*\\}"), "");
}

inline std::string MakeFolder() {
    char pattern[] = "/tmp/lw-docbench-XXXXXX";
    if (!mkdtemp(pattern)) return std::string();
    const std::string root = pattern;
    for (const char* sub : {"/config", "/run", "/tmp", "/docs"}) mkdir((root + sub).c_str(), 0700);
    return root;
}

// The long document in the folder; its path.
inline std::string WriteLongDocument(const std::string& root, std::string_view data) {
    const std::string folder = std::string(data) + "/latex/golden/";
    const std::string piece = Body(ReadAll(folder + "structure.tex")) + Body(ReadAll(folder + "math.tex"));
    std::string text = "\\documentclass{article}\n\\usepackage{amsmath}\n\\begin{document}\n";
    while (text.size() < kPages * kCharactersPerPage) text += piece;
    text += "\\end{document}\n";
    const std::string path = root + "/docs/long.tex";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace bench_document
