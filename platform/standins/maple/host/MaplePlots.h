// The plot statements of the engine host: the plot packages' procedures
// (plot, implicitplot, pointplot, polarplot, plot3d, spacecurve) assigned
// to the plot parts "QPLT<n>", and display, which combines the parts into
// one plot and hands it out. The points come from giac's plot functions
// (function graphs, parametric and implicit curves); surfaces are sampled
// on their grid with giac's evaluation.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/standins/maple/PlotScene.h"
#include "platform/standins/maple/host/MapleSession.h"

namespace giac {
struct context;
}

namespace lw::enginehost {

// The numeric solutions of differential equations the session holds
// (odeplot draws them): each is a function of one variable, numbered by
// the editor.
class NumericCurves {
public:
    virtual ~NumericCurves() = default;
    // The names of solution number n (its function and its variable);
    // false when there is no such solution.
    virtual bool Named(long number, std::string& function, std::string& variable) const = 0;
    // Whether the function is a solution, and its variable.
    virtual bool Known(const std::string& function, std::string& variable) const = 0;
    // The function's values over a..b: ascending x from a to b and the
    // values there; false (with the reason) when they cannot be computed.
    virtual bool Values(const std::string& function, double a, double b, std::vector<double>& x, std::vector<double>& y,
                        std::string& error) const = 0;
};

class PlotStatements {
public:
    // The session's numeric solutions, for odeplot (none: odeplot fails).
    void SetNumericCurves(const NumericCurves* curves) { numeric_ = curves; }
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
    const NumericCurves* numeric_ = nullptr;
};

}  // namespace lw::enginehost
