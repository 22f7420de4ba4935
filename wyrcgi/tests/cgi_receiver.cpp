// A small CGI program for the tests: it answers a posted form in the way
// that CGI_RECEIVER_MODE asks.
//   echo (default)  reads its input, then writes its arguments, the four
//                   CGI variables and the body as a small LaTeX document
//   cat             copies its input to its output as it reads it
//   flood           writes CGI_RECEIVER_SIZE bytes without reading anything
//   silent          reads its input and writes nothing
//   fail            writes a complaint on standard error and ends with 3
//   text            writes CGI_RECEIVER_TEXT as it stands
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ReadAll()
{
    std::string text;
    char block[8192];
    ssize_t got;
    while ((got = ::read(0, block, sizeof block)) > 0) text.append(block, static_cast<std::size_t>(got));
    return text;
}

void WriteAll(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(1, text.data() + done, text.size() - done);
        if (put <= 0) std::exit(2);
        done += static_cast<std::size_t>(put);
    }
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = std::getenv("CGI_RECEIVER_MODE") ? std::getenv("CGI_RECEIVER_MODE") : "echo";
    if (mode == "cat") {
        char block[8192];
        ssize_t got;
        while ((got = ::read(0, block, sizeof block)) > 0) WriteAll(std::string(block, static_cast<std::size_t>(got)));
        return 0;
    }
    if (mode == "flood") {
        const char* size = std::getenv("CGI_RECEIVER_SIZE");
        WriteAll(std::string(size ? std::strtoul(size, nullptr, 10) : 1u << 20, 'x'));
        return 0;
    }
    if (mode == "silent") {
        ReadAll();
        return 0;
    }
    if (mode == "fail") {
        ReadAll();
        std::fputs("receiver failed\n", stderr);
        return 3;
    }
    if (mode == "text") {
        ReadAll();
        WriteAll(Env("CGI_RECEIVER_TEXT"));
        return 0;
    }
    const std::string body = ReadAll();
    std::string out = "\\documentclass{article}\n\\begin{document}\n";
    out += "argc=" + std::to_string(argc) + "\n";
    for (int i = 1; i < argc; ++i) out += std::string("arg=") + argv[i] + "\n";
    for (const char* name : {"REQUEST_METHOD", "CONTENT_LENGTH", "CONTENT_TYPE", "HTTP_ACCEPT"})
        out += std::string(name) + "=" + Env(name) + "\n";
    out += "body=" + body + "\n\\end{document}\n";
    WriteAll(out);
    return 0;
}
