// The plot statements of the engine host: the plot packages' procedures
// (plot, implicitplot, pointplot, polarplot, plot3d, spacecurve) assigned
// to the plot parts "QPLT<n>", and display, which combines the parts into
// one plot and hands it out. The points come from giac's plot functions
// (function graphs, parametric and implicit curves); surfaces are sampled
// on their grid with giac's evaluation.
#pragma once

#include <map>
#include <string>

#include "platform/standins/maple/PlotScene.h"
#include "platform/standins/maple/host/MapleSession.h"

namespace giac {
struct context;
}

namespace lw::enginehost {

class PlotStatements {
public:
    // True for a statement that builds or shows a plot.
    static bool Handles(const std::string& statement);
    // Runs one such statement; errors go to the sink. True when no error.
    bool Run(const std::string& statement, giac::context* ctx, OutputSink& sink);
    // Forgets the parts built so far (a command's end, a restart).
    void Clear() { parts_.clear(); }

private:
    // A MuPAD plot call: the plot drawn from its objects and
    // written to its output file (else a new temporary file), whose path
    // goes out as the command's plot.
    bool RunSpecification(const std::string& statement, giac::context* ctx, OutputSink& sink);
    // The preparation of a MuPAD plot item: its description goes out as
    // the command's plot.
    bool RunPreparation(const std::string& statement, giac::context* ctx, OutputSink& sink);
    std::map<std::string, PlotScene> parts_;
};

}  // namespace lw::enginehost
