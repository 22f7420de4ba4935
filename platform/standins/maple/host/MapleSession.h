// The engine host's kernel: Maple statements evaluated by giac in its Maple
// mode, with the results printed in Maple's output forms.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace lw::enginehost {

// Where one evaluation's output goes.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void Text(int kind, const std::string& text) = 0;
    virtual void Error(const std::string& text) = 0;
    virtual void Status(long a, long b, long c, long d) = 0;
    // A plot made by the command (PlotScene text).
    virtual void Plot(const std::string&) {}
};

class MapleSession {
public:
    MapleSession();
    ~MapleSession();
    MapleSession(const MapleSession&) = delete;
    MapleSession& operator=(const MapleSession&) = delete;

    // Evaluates the statements of one command in order; a statement ended
    // by ';' prints its result (text kind 2). The first error ends the
    // command. True when no error was reported.
    bool Evaluate(std::string_view command, OutputSink& sink);

    // Asks the running evaluation to stop (safe from a signal handler).
    static void RequestInterrupt();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lw::enginehost
