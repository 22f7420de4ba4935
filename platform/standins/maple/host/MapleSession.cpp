#include "platform/standins/maple/host/MapleSession.h"

#include <giac/config.h>
#include <giac/giac.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/standins/maple/host/MaplePlots.h"
#include "platform/standins/maple/host/MapleText.h"

namespace lw::enginehost {

using giac::gen;
using giac::vecteur;

namespace {

constexpr int kTextResult = 2;

// Text output that goes nowhere: giac's own chatter (progress notes,
// "Success" lines) is not Maple output.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

gen Nothing() { return gen(vecteur(), giac::_SEQ__VECT); }

// The name under which a call was written: the function of a symbolic
// node, or for the application of an unknown function f(..) the name f.
std::string CallName(const gen& g)
{
    if (g.type != giac::_SYMB) return {};
    const char* s = g._SYMBptr->sommet.ptr()->s;
    std::string name = s ? s : "";
    if (name == "of") {
        const gen& f = g._SYMBptr->feuille;
        if (f.type == giac::_VECT && !f._VECTptr->empty() && f._VECTptr->front().type == giac::_IDNT)
            return f._VECTptr->front().print(nullptr);
    }
    return name;
}

// The arguments of a call as a list.
vecteur CallArgs(const gen& g)
{
    const gen& f = g._SYMBptr->feuille;
    vecteur args;
    if (f.type == giac::_VECT && f.subtype == giac::_SEQ__VECT) args = *f._VECTptr;
    else args.push_back(f);
    if (std::string(g._SYMBptr->sommet.ptr()->s) == "of") {
        // f(a, b) of an unknown f: (f, a) or (f, (a, b)).
        gen rest = args.size() > 1 ? args[1] : Nothing();
        if (rest.type == giac::_VECT && rest.subtype == giac::_SEQ__VECT) return *rest._VECTptr;
        vecteur one;
        one.push_back(rest);
        return one;
    }
    return args;
}

gen Boolean(bool b)
{
    gen g(b ? 1 : 0);
    g.subtype = giac::_INT_BOOLEAN;
    return g;
}


bool IsEquation(const gen& g) { return g.is_symb_of_sommet(giac::at_equal); }

bool IsMatrix(const gen& g)
{
    if (g.type != giac::_VECT || g.subtype == giac::_SEQ__VECT || g.subtype == giac::_SET__VECT) return false;
    if (!giac::ckmatrix(g)) return false;
    for (const gen& row : *g._VECTptr)
        for (const gen& e : *row._VECTptr)
            if (IsEquation(e) || e.type == giac::_VECT) return false;
    return true;
}

// Maple's type(e, t) for the types the editor and our procedures ask for.
bool MapleType(const gen& e, const std::string& t, giac::context* ctx)
{
    const bool vect = e.type == giac::_VECT;
    const bool seqOrSet = vect && (e.subtype == giac::_SEQ__VECT || e.subtype == giac::_SET__VECT);
    if (t == "matrix" || t == "Matrix" || t == "array") return IsMatrix(e);
    if (t == "vector" || t == "Vector") return vect && !seqOrSet && !IsMatrix(e);
    if (t == "list") return vect && !seqOrSet;
    if (t == "set") return vect && e.subtype == giac::_SET__VECT;
    if (t == "integer") return e.type == giac::_INT_ && e.subtype != giac::_INT_BOOLEAN ? true : e.type == giac::_ZINT;
    if (t == "rational") return MapleType(e, "integer", ctx) || e.type == giac::_FRAC;
    if (t == "float") return e.type == giac::_DOUBLE_ || e.type == giac::_REAL;
    if (t == "numeric") return MapleType(e, "rational", ctx) || MapleType(e, "float", ctx);
    if (t == "name" || t == "symbol") return e.type == giac::_IDNT;
    if (t == "string") return e.type == giac::_STRNG;
    if (t == "equation") return IsEquation(e);
    if (t == "boolean") return e.type == giac::_INT_ && e.subtype == giac::_INT_BOOLEAN;
    if (t == "procedure") return e.type == giac::_FUNC || e.is_symb_of_sommet(giac::at_program);
    if (t == "constant") return !vect && e.type != giac::_STRNG && giac::lidnt(e).empty();
    if (t == "scalar" || t == "algebraic")
        return !vect && e.type != giac::_STRNG && !IsEquation(e) && !e.is_symb_of_sommet(giac::at_program);
    throw std::runtime_error("type `" + t + "` is not known here");
}

// A numeric solution of a differential equation (wyrodenum): the function
// computes its values with giac's odesolve from the derivative's
// expression and the initial value; the editor numbers the solutions.
struct NumericSolution {
    long number = 0;
    gen slope;  // y' as an expression of the variable and `value`
    gen variable;  // the independent variable
    gen value;  // the name standing for the function's value
    gen start;  // the initial point
    gen initial;  // the function's value there
};
// By the function's name.
using NumericSolutions = std::map<std::string, NumericSolution>;

// The solutions as odeplot reads them: their values along the range come
// from giac's odesolve, integrated from the initial point both ways. Their
// names are the document's, as the plot statements read them.
class SolutionCurves : public NumericCurves {
public:
    SolutionCurves(giac::context* ctx, const NumericSolutions& solutions) : ctx_(ctx), solutions_(solutions) {}

    bool Named(long number, std::string& function, std::string& variable) const override
    {
        for (const auto& [name, s] : solutions_)
            if (s.number == number) {
                function = TidyOutput(name);
                variable = TidyOutput(s.variable.print(ctx_));
                return true;
            }
        return false;
    }

    bool Known(const std::string& function, std::string& variable) const override
    {
        const NumericSolution* s = Find(function);
        if (s) variable = TidyOutput(s->variable.print(ctx_));
        return s != nullptr;
    }

    bool Values(const std::string& function, double a, double b, std::vector<double>& x, std::vector<double>& y,
                std::string& error) const override
    {
        const NumericSolution* found = Find(function);
        if (!found) {
            error = "`" + function + "` is no numeric solution";
            return false;
        }
        const NumericSolution& s = *found;
        std::vector<std::pair<double, double>> points;
        try {
            const gen x0 = giac::evalf_double(s.start, 1, ctx_), y0 = giac::evalf_double(s.initial, 1, ctx_);
            if (x0.type != giac::_DOUBLE_ || y0.type != giac::_DOUBLE_) {
                error = "the initial value is not a number";
                return false;
            }
            points.emplace_back(x0._DOUBLE_val, y0._DOUBLE_val);
            const gen curve("curve", ctx_);
            for (const double end : {a, b}) {
                if (end == x0._DOUBLE_val) continue;
                const gen r = giac::_odesolve(
                    giac::makesequence(s.slope, giac::makevecteur(s.variable, s.value), giac::makevecteur(x0, y0), gen(end), curve), ctx_);
                if (r.type != giac::_VECT) continue;
                // Points [t, [y]] from the initial point towards the end.
                for (const gen& p : *r._VECTptr) {
                    if (p.type != giac::_VECT || p._VECTptr->size() != 2) continue;
                    const gen& t = p._VECTptr->front();
                    const gen& v = p._VECTptr->back();
                    const gen value = v.type == giac::_VECT && !v._VECTptr->empty() ? v._VECTptr->front() : v;
                    if (t.type == giac::_DOUBLE_ && value.type == giac::_DOUBLE_ && std::isfinite(value._DOUBLE_val))
                        points.emplace_back(t._DOUBLE_val, value._DOUBLE_val);
                }
            }
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        std::sort(points.begin(), points.end());
        x.clear();
        y.clear();
        for (const auto& [t, v] : points)
            if (x.empty() || t > x.back()) {
                x.push_back(t);
                y.push_back(v);
            }
        // The values reach where the solution is computed: nothing when the
        // range lies beyond.
        if (x.size() < 2 || x.front() > b || x.back() < a) {
            error = "the solution cannot be computed over the range";
            return false;
        }
        return true;
    }

private:
    // The solution of the function named as the document names it.
    const NumericSolution* Find(const std::string& function) const
    {
        auto found = solutions_.find(TranslateInput(function));
        if (found == solutions_.end()) found = solutions_.find(function);
        return found == solutions_.end() ? nullptr : &found->second;
    }

    giac::context* ctx_;
    const NumericSolutions& solutions_;
};

class Evaluator {
public:
    Evaluator(giac::context* ctx, OutputSink& sink, NumericSolutions* solutions = nullptr) : ctx_(ctx), sink_(sink), solutions_(solutions)
    {}

    // The Maple procedures that giac has not, or has in another form, are
    // done here before the evaluation; elsewhere the tree is kept.
    gen Rewrite(const gen& g)
    {
        if (g.type == giac::_VECT) {
            vecteur v;
            v.reserve(g._VECTptr->size());
            for (const gen& e : *g._VECTptr) v.push_back(Rewrite(e));
            return gen(v, g.subtype);
        }
        if (g.type != giac::_SYMB || g.is_symb_of_sommet(giac::at_program)) return g;
        const std::string name = CallName(g);
        if (name == "type") {
            const vecteur a = CallArgs(g);
            if (a.size() != 2) throw std::runtime_error("type expects 2 arguments");
            // Type names that are giac words print quoted.
            std::string type = a[1].print(ctx_);
            if (type.size() > 2 && type.front() == '\'' && type.back() == '\'') type = type.substr(1, type.size() - 2);
            return Boolean(MapleType(Eval(Rewrite(a[0])), type, ctx_));
        }
        if (name == "testeq") {
            const vecteur a = CallArgs(g);
            if (a.size() == 1 && IsEquation(a[0])) {
                const gen e = Eval(Rewrite(a[0]));
                if (!IsEquation(e)) return Boolean(Same(e, gen(0)));
                const vecteur& sides = *e._SYMBptr->feuille._VECTptr;
                return Boolean(Same(sides.front(), sides.back()));
            }
            if (a.size() == 2) return Boolean(Same(Eval(Rewrite(a[0])), Eval(Rewrite(a[1]))));
            if (a.size() == 1) return Boolean(Same(Eval(Rewrite(a[0])), gen(0)));
            throw std::runtime_error("testeq expects 1 or 2 arguments");
        }
        if (name == "gc") {
            ReportStatus();
            return Nothing();
        }
        if (name == "with") return Nothing();  // every package is built in
        if (name == "assume") {
            Eval(g);
            return Nothing();
        }
        if (name == "simplify") {
            // Maple's simplify(e, trig), simplify(e, symbolic), ...: giac
            // knows no such side names; the expression is simplified.
            const vecteur a = CallArgs(g);
            if (a.size() > 1) return giac::symbolic(g._SYMBptr->sommet, Rewrite(a.front()));
        }
        if (name == "readlib") {
            const vecteur a = CallArgs(g);
            return a.empty() ? Nothing() : a.front();
        }
        if (name == "unassign" || name == "purge") {
            for (const gen& a : CallArgs(g)) giac::_purge(Eval(a), ctx_);
            return Nothing();
        }
        if (name == "wyrmatadd" || name == "wyrmatmul") {
            // The editor's sums and products of matrices and scalars: giac's
            // + and * are the matrix operations.
            vecteur a;
            for (const gen& e : CallArgs(g)) a.push_back(Rewrite(e));
            if (a.empty()) throw std::runtime_error(name + " expects arguments");
            gen r = a.front();
            for (std::size_t i = 1; i < a.size(); ++i) r = name == "wyrmatadd" ? r + a[i] : r * a[i];
            return r;
        }
        if (name == "dsolve") {
            // dsolve(equations, {y(x)}, method): giac takes the one
            // function itself and knows no method names (by Laplace
            // transforms the solution is the same). Initial values come
            // as yODE(x0) = y0. As a series: the solution's series at the
            // initial point (0 without one) to Maple's order 6.
            vecteur a = CallArgs(g);
            if (a.size() >= 2 && a[1].type == giac::_VECT && a[1].subtype == giac::_SET__VECT && a[1]._VECTptr->size() == 1) {
                const gen unknown = a[1]._VECTptr->front();
                const std::string function = CallName(unknown);
                gen start(0);
                const gen equations = RenameFunction(Rewrite(a[0]), function + "ODE", function, &start);
                vecteur two;
                two.push_back(equations);
                two.push_back(unknown);
                const gen solve = giac::symbolic(g._SYMBptr->sommet, gen(two, giac::_SEQ__VECT));
                const bool series = a.size() > 2 && ((a[2].type == giac::_FUNC && a[2]._FUNCptr->ptr()->s == std::string("series")) ||
                                                     (a[2].type == giac::_IDNT && a[2].print(ctx_) == "series"));
                if (series && unknown.is_symb_of_sommet(giac::at_of)) {
                    gen solution = Eval(solve);
                    if (solution.type == giac::_VECT && solution._VECTptr->size() == 1) solution = solution._VECTptr->front();
                    if (solution.type == giac::_VECT) throw std::runtime_error("dsolve: no single solution to expand");
                    const gen x = CallArgs(unknown).front();
                    return giac::symbolic(giac::at_series,
                                          giac::makesequence(solution, giac::symbolic(giac::at_equal, giac::makesequence(x, start)), 5));
                }
                return solve;
            }
        }
        if (name == "wyrodenum") return NumericSolve(g);
        if (name == "wyrdelodeproc") {
            const vecteur a = CallArgs(g);
            const gen number = a.empty() ? gen(0) : Eval(a.front());
            if (solutions_ && number.type == giac::_INT_)
                for (auto it = solutions_->begin(); it != solutions_->end();)
                    it = it->second.number == number.val ? solutions_->erase(it) : std::next(it);
            return Nothing();
        }
        if (name == "wyraddtranspair") return TransformPair(g);
        if (name == "charpoly" || name == "minpoly" || name == "roots" || name == "companion") {
            // Maple asks for the polynomial's variable; the editor writes
            // none: a matrix's polynomial is in x (with the document's
            // prefix), a polynomial's variable is its one name.
            vecteur a;
            for (const gen& e : CallArgs(g)) a.push_back(Rewrite(e));
            if (a.size() == 1) a.push_back(PolynomialVariable(name, Eval(a.front())));
            if (name == "roots") return RationalRoots(Eval(a[0]), a[1]);
            const gen f(std::string(name == "minpoly" ? "pmin" : name), ctx_);
            return giac::symbolic(*f._FUNCptr, gen(a, giac::_SEQ__VECT));
        }
        if (name == "rsolve") return Recurrence(g);
        if (name == "wyrimplicitdiff") return ImplicitDerivative(g);
        if (name == "wyrextrema") {
            // The library's procedure takes (f, {constraints}, {variables});
            // the expression and its constraints may come as one column
            // (f, c1, ...), and one constraint alone.
            vecteur a;
            for (const gen& e : CallArgs(g)) a.push_back(Rewrite(e));
            if (a.size() == 2) {
                const gen column = Eval(a[0]);
                if (column.type != giac::_VECT || column._VECTptr->empty()) throw std::runtime_error("extrema expects an expression");
                const vecteur& cells = *column._VECTptr;
                const gen variables = a[1];
                a.clear();
                a.push_back(cells.front());
                a.push_back(gen(vecteur(cells.begin() + 1, cells.end()), giac::_SET__VECT));
                a.push_back(variables);
            } else if (a.size() == 3 && IsEquation(a[1])) {
                a[1] = gen(vecteur(1, a[1]), giac::_SET__VECT);
            }
            if (a.size() != 3) throw std::runtime_error("extrema expects an expression, constraints and variables");
            return giac::symbolic(giac::at_of, giac::makesequence(gen(giac::identificateur("wyrextrema")), gen(a, giac::_SEQ__VECT)));
        }
        if (name == "series") {
            // Maple's order n is the order of the remainder term: giac
            // counts the last power kept.
            const vecteur a = CallArgs(g);
            if (a.size() == 3) {
                const gen order = Eval(Rewrite(a[2]));
                if (order.type == giac::_INT_ && order.val >= 1)
                    return giac::symbolic(giac::at_series, giac::makesequence(Rewrite(a[0]), Rewrite(a[1]), order.val - 1));
            }
        }
        if (name == "intparts" || name == "changevar") return IntegralStep(name, g);
        if (name == "wyrstack") {
            // Maple's stack: the matrices (a vector is one row) one above
            // the other; the engine's own stack makes a list of them.
            vecteur rows;
            for (const gen& arg : CallArgs(g)) {
                const gen e = Eval(Rewrite(arg));
                if (IsMatrix(e)) {
                    for (const gen& row : *e._VECTptr) rows.push_back(row);
                } else if (e.type == giac::_VECT && e.subtype != giac::_SEQ__VECT && e.subtype != giac::_SET__VECT) {
                    rows.push_back(gen(*e._VECTptr, 0));
                } else {
                    throw std::runtime_error("stack expects matrices and vectors");
                }
                if (rows.back()._VECTptr->size() != rows.front()._VECTptr->size())
                    throw std::runtime_error("stack: the matrices differ in their number of columns");
            }
            if (rows.empty()) throw std::runtime_error("stack expects matrices");
            return gen(rows, 0);
        }
        if (name == "hermite" || name == "smith") {
            // The form alone; an integer matrix's over the integers.
            const vecteur a = CallArgs(g);
            if (a.size() != 1) throw std::runtime_error(name + " expects a matrix");
            const gen matrix = Eval(Rewrite(a.front()));
            bool integers = IsMatrix(matrix);
            if (integers)
                for (const gen& row : *matrix._VECTptr)
                    for (const gen& e : *row._VECTptr)
                        if (e.type != giac::_INT_ && e.type != giac::_ZINT) integers = false;
            const gen f(std::string(integers ? "i" + name : name), ctx_);
            const gen forms = Eval(giac::symbolic(*f._FUNCptr, matrix));
            if (forms.type != giac::_VECT || forms._VECTptr->size() < 2) throw std::runtime_error(name + " found no form");
            return (*forms._VECTptr)[1];
        }
        if (solutions_ && g.is_symb_of_sommet(giac::at_of))
            if (auto found = solutions_->find(name); found != solutions_->end()) return NumericValue(found->second, g);
        if (const char* other = RenamedProcedure(name)) {
            const gen f(std::string(other), ctx_);
            if (f.type == giac::_FUNC) {
                vecteur a;
                for (const gen& e : CallArgs(g)) a.push_back(Rewrite(e));
                return giac::symbolic(*f._FUNCptr, a.size() == 1 ? a.front() : gen(a, giac::_SEQ__VECT));
            }
        }
        if (IsStatistic(name)) {
            // describe[mean](1, 2, 3): the data as one list.
            vecteur a = CallArgs(g);
            if (a.size() > 1 || a.front().type != giac::_VECT) {
                for (gen& e : a) e = Rewrite(e);
            } else {
                a = *Rewrite(a.front())._VECTptr;
            }
            if (name == "median") return Median(a);
            if (name == "mode") return Mode(a);
            if (name == "meandev" || name == "meandeviation") return MeanDeviation(a);
            if (name == "geomean" || name == "geometricmean") return GeometricMean(a);
            if (name == "harmean" || name == "harmonicmean") return HarmonicMean(a);
            const gen value = giac::symbolic(g._SYMBptr->sommet, gen(a, 0));
            // Maple's standard deviation comes simplified (sqrt(5)/2).
            return name == "stddev" ? giac::symbolic(giac::at_normal, value) : value;
        }
        const gen& f = g._SYMBptr->feuille;
        return giac::symbolic(g._SYMBptr->sommet, Rewrite(f));
    }

    // The implicit derivative dy/dx of an equation F(x, y(x)) = 0, written
    // as wyrimplicitdiff(diff(F, x)): -F_x/F_y, y the one function of x
    // the equation applies.
    gen ImplicitDerivative(const gen& g)
    {
        const vecteur a = CallArgs(g);
        if (a.size() != 1 || !a.front().is_symb_of_sommet(giac::at_derive))
            throw std::runtime_error("implicitdiff expects an equation and its variable");
        const vecteur d = CallArgs(a.front());
        if (d.size() != 2) throw std::runtime_error("implicitdiff expects an equation and its variable");
        gen f = Rewrite(d[0]);
        if (IsEquation(f)) f = f._SYMBptr->feuille._VECTptr->front() - f._SYMBptr->feuille._VECTptr->back();
        const gen x = d[1];
        gen applied;
        FindApplication(f, x, applied);
        if (!applied.is_symb_of_sommet(giac::at_of))
            throw std::runtime_error("implicitdiff: the equation applies no function of the variable");
        const gen y(giac::identificateur("lwimplicity"));
        const gen plain = giac::subst(f, applied, y, false, ctx_);
        const gen slope = -giac::derive(plain, x, ctx_) / giac::derive(plain, y, ctx_);
        // Maple answers in the function's plain name (y, not y(x)).
        std::string plainName = CallName(applied);
        if (plainName.size() > 3 && plainName.compare(plainName.size() - 3, 3, "DIM") == 0) plainName.resize(plainName.size() - 3);
        return giac::subst(Eval(giac::symbolic(giac::at_normal, slope)), y, gen(giac::identificateur(plainName)), false, ctx_);
    }
    // The first application f(x) of an unknown function to x alone.
    void FindApplication(const gen& g, const gen& x, gen& found)
    {
        if (found.is_symb_of_sommet(giac::at_of)) return;
        if (g.type == giac::_VECT) {
            for (const gen& e : *g._VECTptr) FindApplication(e, x, found);
            return;
        }
        if (g.type != giac::_SYMB) return;
        if (g.is_symb_of_sommet(giac::at_of)) {
            const vecteur args = CallArgs(g);
            if (args.size() == 1 && args.front() == x) {
                found = g;
                return;
            }
        }
        FindApplication(g._SYMBptr->feuille, x, found);
    }
    // One step on an integral, its integrals kept unevaluated:
    // intparts(Int(f, x), u) = u*v - Int(v*u', x) with v = int(f/u, x);
    // changevar(x = g(t), Int(f, x)) = Int(f(g(t))*g'(t), t), t the new
    // name of the substitution (changevar(u = h(x), ...) solved for x).
    gen IntegralStep(const std::string& name, const gen& g)
    {
        const vecteur a = CallArgs(g);
        if (a.size() < 2) throw std::runtime_error(name + " expects an integral and its argument");
        const gen integral = name == "intparts" ? a[0] : a[1];
        if (integral.type != giac::_SYMB || (CallName(integral) != "Int" && CallName(integral) != "int"))
            throw std::runtime_error(name + " expects an integral");
        vecteur in = CallArgs(integral);
        if (in.size() < 2) throw std::runtime_error(name + " expects the integral's variable");
        const gen f = Rewrite(in[0]);
        gen x = in[1];
        gen low, high;
        const bool bounded = in.size() == 4 || (IsEquation(x) && x._SYMBptr->feuille._VECTptr->back().is_symb_of_sommet(giac::at_interval));
        if (in.size() == 4) {
            low = in[2];
            high = in[3];
        } else if (bounded) {
            const gen range = x._SYMBptr->feuille._VECTptr->back();
            x = x._SYMBptr->feuille._VECTptr->front();
            low = range._SYMBptr->feuille._VECTptr->front();
            high = range._SYMBptr->feuille._VECTptr->back();
        }
        const gen intf(std::string("Int"), ctx_);
        auto inert = [&](const gen& body, const gen& v, const gen& a0, const gen& b0) {
            vecteur args;
            args.push_back(body);
            args.push_back(v);
            if (bounded) {
                args.push_back(a0);
                args.push_back(b0);
            }
            return giac::symbolic(*intf._FUNCptr, gen(args, giac::_SEQ__VECT));
        };
        if (name == "intparts") {
            const gen u = Rewrite(a[1]);
            const gen v = Eval(giac::symbolic(giac::at_integrate, giac::makesequence(Eval(giac::symbolic(giac::at_normal, f / u)), x)));
            const gen rest = Eval(giac::symbolic(giac::at_normal, v * giac::derive(u, x, ctx_)));
            const gen uv = u * v;
            const gen boundary = bounded ? Eval(giac::subst(uv, x, high, false, ctx_) - giac::subst(uv, x, low, false, ctx_)) : uv;
            return giac::symbolic(giac::at_plus, giac::makesequence(boundary, -inert(rest, x, low, high)));
        }
        // changevar: the substitution as x = g(t) (solved for x when given
        // as t = h(x)); the new variable is the substitution's other name.
        gen sub = Rewrite(a[0]);
        if (!IsEquation(sub)) throw std::runtime_error("changevar expects an equation");
        gen left = sub._SYMBptr->feuille._VECTptr->front(), right = sub._SYMBptr->feuille._VECTptr->back();
        gen t, xOfT;
        if (left == x) {
            xOfT = right;
            const gen names = Eval(giac::symbolic(giac::at_lname, right));
            if (names.type != giac::_VECT || names._VECTptr->size() != 1) throw std::runtime_error("changevar: name the new variable");
            t = names._VECTptr->front();
        } else if (left.type == giac::_IDNT) {
            t = left;
            const gen roots = Eval(
                giac::symbolic(giac::at_solve, giac::makesequence(giac::symbolic(giac::at_equal, giac::makesequence(left, right)), x)));
            if (roots.type != giac::_VECT || roots._VECTptr->empty())
                throw std::runtime_error("changevar: the substitution cannot be solved for the variable");
            xOfT = roots._VECTptr->front();
        } else {
            throw std::runtime_error("changevar expects x = g(t) or t = h(x)");
        }
        const gen body = Eval(giac::symbolic(giac::at_normal, giac::subst(f, x, xOfT, false, ctx_) * giac::derive(xOfT, t, ctx_)));
        gen a0, b0;
        if (bounded) {
            // The new bounds: t where x is at the old ones.
            if (left == x) throw std::runtime_error("changevar: give the substitution as t = h(x) for a definite integral");
            a0 = Eval(giac::subst(right, x, low, false, ctx_));
            b0 = Eval(giac::subst(right, x, high, false, ctx_));
        }
        return inert(Eval(giac::symbolic(giac::at_simplify, body)), t, a0, b0);
    }

    // The tree with the applications of the function `from` made
    // applications of `to`; the point of the last one found goes to
    // *point.
    gen RenameFunction(const gen& g, const std::string& from, const std::string& to, gen* point)
    {
        if (g.type == giac::_VECT) {
            vecteur v;
            for (const gen& e : *g._VECTptr) v.push_back(RenameFunction(e, from, to, point));
            return gen(v, g.subtype);
        }
        if (g.type != giac::_SYMB) return g;
        if (g.is_symb_of_sommet(giac::at_of) && CallName(g) == from) {
            const vecteur args = CallArgs(g);
            if (point && args.size() == 1) *point = args.front();
            vecteur call;
            call.push_back(gen(giac::identificateur(to)));
            call.push_back(args.size() == 1 ? args.front() : gen(args, giac::_SEQ__VECT));
            return giac::symbolic(giac::at_of, gen(call, giac::_SEQ__VECT));
        }
        return giac::symbolic(g._SYMBptr->sommet, RenameFunction(g._SYMBptr->feuille, from, to, point));
    }

    // Maple procedures giac has under another name.
    static const char* RenamedProcedure(const std::string& name)
    {
        static const std::pair<const char*, const char*> kNames[] = {
            {"minpoly", "pmin"},     {"diverge", "divergence"}, {"vecpotent", "vpotential"},
            {"singularvals", "SVL"}, {"QRdecomp", "qr"},        {"ffgausselim", "gausselim"},
        };
        for (const auto& n : kNames)
            if (name == n.first) return n.second;
        return nullptr;
    }

    // Maple's median: the middle value of the sorted data, or the mean of
    // the middle two, exact (the engine's own takes the lower one as a
    // float).
    gen Median(const vecteur& data)
    {
        if (data.empty()) throw std::runtime_error("median expects data");
        const gen sorted = Eval(giac::symbolic(giac::at_sort, gen(data, 0)));
        if (sorted.type != giac::_VECT) throw std::runtime_error("median: data that cannot be sorted");
        const vecteur& v = *sorted._VECTptr;
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / gen(2);
    }

    static bool IsStatistic(const std::string& name)
    {
        return name == "mean" || name == "median" || name == "variance" || name == "stddev" || name == "mode" || name == "meandev" ||
               name == "meandeviation" || name == "geomean" || name == "geometricmean" || name == "harmean" || name == "harmonicmean";
    }

    // The most frequent values, in the order first met (one value, or a
    // sequence when several are as frequent).
    gen Mode(const vecteur& data)
    {
        if (data.empty()) throw std::runtime_error("mode expects data");
        vecteur values;
        std::vector<int> counts;
        for (const gen& x : data) {
            const gen v = Eval(x);
            std::size_t i = 0;
            while (i < values.size() && !Same(values[i], v)) ++i;
            if (i == values.size()) {
                values.push_back(v);
                counts.push_back(0);
            }
            ++counts[i];
        }
        const int most = *std::max_element(counts.begin(), counts.end());
        vecteur modes;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (counts[i] == most) modes.push_back(values[i]);
        return modes.size() == 1 ? modes.front() : gen(modes, giac::_SEQ__VECT);
    }

    gen Mean(const vecteur& data)
    {
        gen sum(0);
        for (const gen& x : data) sum = sum + Eval(x);
        return sum / gen(static_cast<int>(data.size()));
    }

    // The mean of the distances from the mean.
    gen MeanDeviation(const vecteur& data)
    {
        if (data.empty()) throw std::runtime_error("meandev expects data");
        const gen m = Mean(data);
        vecteur distances;
        for (const gen& x : data) distances.push_back(giac::abs(Eval(x) - m, ctx_));
        return giac::normal(Mean(distances), ctx_);
    }

    gen GeometricMean(const vecteur& data)
    {
        if (data.empty()) throw std::runtime_error("geomean expects data");
        gen product(1);
        for (const gen& x : data) product = product * Eval(x);
        return giac::simplify(giac::pow(product, gen(1) / gen(static_cast<int>(data.size())), ctx_), ctx_);
    }

    gen HarmonicMean(const vecteur& data)
    {
        if (data.empty()) throw std::runtime_error("harmean expects data");
        gen sum(0);
        for (const gen& x : data) sum = sum + gen(1) / Eval(x);
        return giac::normal(gen(static_cast<int>(data.size())) / sum, ctx_);
    }

    // The variable a polynomial command is taken in when none is written:
    // for a matrix x, under the document prefix its names carry (x itself
    // when it holds none); for a polynomial its only name.
    gen PolynomialVariable(const std::string& command, const gen& arg)
    {
        const vecteur names = giac::lidnt(arg);
        if (command == "charpoly" || command == "minpoly") {
            for (const gen& n : names) {
                const std::string text = n.print(ctx_);
                const std::size_t digits = text.find_first_not_of("0123456789", 5);
                if (text.rfind("lwQ_q", 0) == 0 && digits != std::string::npos && digits > 5)
                    return gen(giac::identificateur(text.substr(0, digits) + "x"));
            }
            return gen(giac::identificateur("x"));
        }
        if (names.size() != 1) throw std::runtime_error(command + " needs a polynomial in one variable");
        return names.front();
    }

    // Maple's roots: the rational roots of a polynomial with rational
    // coefficients (all roots for other coefficients), each with its
    // multiplicity, as [root, multiplicity] pairs.
    gen RationalRoots(const gen& p, const gen& x)
    {
        const gen all = giac::_roots(giac::makesequence(p, x), ctx_);
        if (all.type != giac::_VECT) throw std::runtime_error("roots expects a polynomial");
        bool rationalCoefficients = true;
        const gen coefficients = giac::_coeff(giac::makesequence(p, x), ctx_);
        if (coefficients.type == giac::_VECT)
            for (const gen& c : *coefficients._VECTptr)
                if (!(c.type == giac::_INT_ || c.type == giac::_ZINT || c.type == giac::_FRAC)) rationalCoefficients = false;
        vecteur pairs;
        for (const gen& row : *all._VECTptr) {
            if (row.type != giac::_VECT || row._VECTptr->size() != 2) continue;
            const gen& r = row._VECTptr->front();
            if (rationalCoefficients && !(r.type == giac::_INT_ || r.type == giac::_ZINT || r.type == giac::_FRAC)) continue;
            pairs.push_back(row);
        }
        return gen(pairs, 0);
    }

    // rsolve(equations, f): the equations are the recurrence and the
    // values it starts from; the sequence is the one named (a name, f(n)
    // or a set of one), or else the function applied to a term that holds
    // a name. giac answers a list of one solution; Maple the solution.
    gen Recurrence(const gen& g)
    {
        const vecteur a = CallArgs(g);
        if (a.empty()) throw std::runtime_error("rsolve expects equations");
        // The equations (one by one, or in sets or lists) and the
        // sequence's name where one is given.
        vecteur all;
        std::string head;
        for (const gen& arg : a) {
            const gen e = Rewrite(arg);
            const bool several = e.type == giac::_VECT && !e._VECTptr->empty() && IsEquation(e._VECTptr->front());
            if (IsEquation(e)) {
                all.push_back(e);
            } else if (several) {
                for (const gen& x : *e._VECTptr) all.push_back(x);
            } else {
                gen f = e;
                if (f.type == giac::_VECT && f._VECTptr->size() == 1) f = f._VECTptr->front();
                if (f.type == giac::_IDNT) head = f.print(ctx_);
                else if (f.is_symb_of_sommet(giac::at_of)) head = CallName(f);
            }
        }
        gen index, recurrence;
        vecteur starts;
        for (const gen& e : all) {
            gen applied;
            // The first application of the sequence in e whose argument
            // holds a name.
            std::function<void(const gen&)> find = [&](const gen& t) {
                if (applied.type != giac::_INT_ || t.type != giac::_SYMB) return;
                if (t.is_symb_of_sommet(giac::at_of) && (head.empty() || CallName(t) == head)) {
                    const vecteur args = CallArgs(t);
                    if (args.size() == 1 && !giac::lidnt(args.front()).empty()) {
                        applied = t;
                        return;
                    }
                }
                const gen& f = t._SYMBptr->feuille;
                if (f.type == giac::_VECT)
                    for (const gen& c : *f._VECTptr) find(c);
                else find(f);
            };
            applied = gen(0);
            find(e);
            if (applied.type == giac::_INT_) {
                starts.push_back(e);
                continue;
            }
            if (recurrence.type == giac::_SYMB) throw std::runtime_error("rsolve solves one recurrence");
            recurrence = e;
            if (head.empty()) head = CallName(applied);
            index = giac::lidnt(CallArgs(applied).front()).front();
        }
        if (recurrence.type != giac::_SYMB) throw std::runtime_error("rsolve finds no recurrence in the equations");
        const gen sequence = giac::symbolic(giac::at_of, giac::makesequence(gen(giac::identificateur(head)), index));
        vecteur call;
        call.push_back(recurrence);
        call.push_back(sequence);
        for (const gen& e : starts) call.push_back(e);
        const gen rsolve(std::string("rsolve"), ctx_);
        const gen result = Eval(giac::symbolic(*rsolve._FUNCptr, gen(call, giac::_SEQ__VECT)));
        return result.type == giac::_VECT && result._VECTptr->size() == 1 ? result._VECTptr->front() : result;
    }

    gen Eval(const gen& g) { return giac::eval(g, giac::eval_level(ctx_), ctx_); }

    // wyrodenum(equations.., [y(x)], ['y'], number): the derivative's
    // equation and the initial value y(x0) = y0 define y numerically; the
    // answer is the function's name.
    gen NumericSolve(const gen& g)
    {
        const vecteur a = CallArgs(g);
        if (a.size() < 4 || !solutions_) throw std::runtime_error("wyrodenum expects equations, functions, names and a number");
        const gen number = Eval(a.back());
        const gen functions = a[a.size() - 3];
        if (number.type != giac::_INT_ || functions.type != giac::_VECT || functions._VECTptr->size() != 1)
            throw std::runtime_error("a numeric solution is one function numbered by an integer");
        const gen call = functions._VECTptr->front();
        if (!call.is_symb_of_sommet(giac::at_of) || call._SYMBptr->feuille.type != giac::_VECT)
            throw std::runtime_error("the function solved for must be applied to its variable");
        const vecteur& parts = *call._SYMBptr->feuille._VECTptr;
        if (parts.size() != 2 || parts[0].type != giac::_IDNT || parts[1].type != giac::_IDNT)
            throw std::runtime_error("the function solved for must be applied to its variable");
        const std::string name = parts[0].print(ctx_);
        NumericSolution solution;
        solution.number = number.val;
        solution.variable = parts[1];
        solution.value = gen(giac::identificateur("lwodevalue"));
        const gen slope{giac::identificateur("lwodeslope")};
        bool haveSlope = false, haveStart = false;
        for (std::size_t i = 0; i + 3 < a.size(); ++i) {
            const gen e = Eval(Rewrite(a[i]));
            const gen left = IsEquation(e) ? e._SYMBptr->feuille._VECTptr->front() : e;
            const gen right = IsEquation(e) ? e._SYMBptr->feuille._VECTptr->back() : gen(0);
            const gen difference = left - right;
            const gen derivative = giac::derive(call, solution.variable, ctx_);
            const gen withSlope = giac::subst(difference, derivative, slope, false, ctx_);
            if (!giac::is_zero(giac::derive(withSlope, slope, ctx_), ctx_)) {
                const gen f = giac::subst(withSlope, call, solution.value, false, ctx_);
                const gen c1 = giac::derive(f, slope, ctx_);
                const gen c0 = giac::subst(f, slope, gen(0), false, ctx_);
                if (giac::is_zero(c1, ctx_)) throw std::runtime_error("the equation does not give the derivative");
                solution.slope = giac::simplify(-c0 / c1, ctx_);
                haveSlope = true;
                continue;
            }
            // An initial value: y(x0) = y0 (the editor may write the
            // function of an initial value with its suffix ODE).
            if (left.is_symb_of_sommet(giac::at_of) && left._SYMBptr->feuille.type == giac::_VECT &&
                left._SYMBptr->feuille._VECTptr->size() == 2) {
                const std::string head = left._SYMBptr->feuille._VECTptr->front().print(ctx_);
                if (head == name || head == name + "ODE") {
                    solution.start = Eval(left._SYMBptr->feuille._VECTptr->back());
                    solution.initial = Eval(right);
                    haveStart = true;
                    continue;
                }
            }
            throw std::runtime_error("an equation is neither the derivative's nor an initial value");
        }
        if (!haveSlope || !haveStart) throw std::runtime_error("a numeric solution needs the derivative and an initial value");
        (*solutions_)[name] = solution;
        return parts[0];
    }

    // The value of a numeric solution at a point; a call at a point that
    // is no number stays as it is.
    gen NumericValue(const NumericSolution& solution, const gen& g)
    {
        const vecteur a = CallArgs(g);
        if (a.size() != 1) return g;
        const gen at = giac::evalf(Eval(Rewrite(a.front())), 1, ctx_);
        if (at.type != giac::_DOUBLE_ && at.type != giac::_REAL) return g;
        if (giac::is_zero(giac::simplify(at - solution.start, ctx_), ctx_)) return giac::evalf(solution.initial, 1, ctx_);
        const gen r = giac::_odesolve(giac::makesequence(solution.slope, giac::makevecteur(solution.variable, solution.value),
                                                         giac::makevecteur(solution.start, solution.initial), at),
                                      ctx_);
        return r.type == giac::_VECT && !r._VECTptr->empty() ? r._VECTptr->front() : r;
    }

    // wyraddtranspair(laplace, invlaplace, f, F): F becomes the transform
    // of f. The transform's variables are told from f: its name ending in
    // t (s for the inverse), or its only name; the other variable is that
    // name with its last letter changed, as the editor names the pair.
    gen TransformPair(const gen& g)
    {
        const vecteur a = CallArgs(g);
        if (a.size() != 4) throw std::runtime_error("wyraddtranspair expects 4 arguments");
        std::string kind = a[0].print(ctx_);
        if (kind.size() > 2 && kind.front() == '\'' && kind.back() == '\'') kind = kind.substr(1, kind.size() - 2);
        if (kind != "laplace" && kind != "invlaplace") throw std::runtime_error("wyraddtranspair: unknown transform " + kind);
        const bool forward = kind == "laplace";
        const gen f = Eval(Rewrite(a[2]));
        const vecteur names = giac::lidnt(f);
        gen from;
        for (const gen& n : names) {
            const std::string text = n.print(ctx_);
            if (!text.empty() && text.back() == (forward ? 't' : 's')) from = n;
        }
        if (from.type != giac::_IDNT && names.size() == 1) from = names.front();
        if (from.type != giac::_IDNT) throw std::runtime_error("the transform's variable is not known");
        std::string other = from.print(ctx_);
        other.back() = forward ? 's' : 't';
        const gen to{giac::identificateur(other)};
        const gen args = giac::makesequence(f, from, to);
        const gen result = forward ? giac::_laplace(args, ctx_) : giac::_ilaplace(args, ctx_);
        if (a[3].type != giac::_IDNT) throw std::runtime_error("wyraddtranspair: the name is no name");
        giac::sto(result, a[3], ctx_);
        return result;
    }

    // Whether two values are equal as mathematics: expressions whose
    // difference simplifies to 0; lists, matrices and equations part by
    // part; sets whatever the order of their members.
    bool Same(const gen& a, const gen& b)
    {
        if (a.type == giac::_VECT || b.type == giac::_VECT) {
            if (a.type != giac::_VECT || b.type != giac::_VECT) return false;
            const vecteur& u = *a._VECTptr;
            const vecteur& v = *b._VECTptr;
            if (u.size() != v.size()) return false;
            if (a.subtype == giac::_SET__VECT || b.subtype == giac::_SET__VECT) {
                std::vector<bool> used(v.size(), false);
                for (const gen& x : u) {
                    bool found = false;
                    for (std::size_t j = 0; j < v.size() && !found; ++j)
                        if (!used[j] && Same(x, v[j])) used[j] = found = true;
                    if (!found) return false;
                }
                return true;
            }
            for (std::size_t i = 0; i < u.size(); ++i)
                if (!Same(u[i], v[i])) return false;
            return true;
        }
        if (IsEquation(a) || IsEquation(b)) {
            if (!IsEquation(a) || !IsEquation(b)) return false;
            const vecteur& u = *a._SYMBptr->feuille._VECTptr;
            const vecteur& v = *b._SYMBptr->feuille._VECTptr;
            return Same(u.front(), v.front()) && Same(u.back(), v.back());
        }
        return giac::is_zero(giac::simplify(a - b, ctx_), ctx_);
    }

    void ReportStatus()
    {
        long pages = 0, resident = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> pages >> resident;
        const long kb = sysconf(_SC_PAGESIZE) / 1024;
        sink_.Status(resident * kb, pages * kb, static_cast<long>(std::clock() * 1000.0 / CLOCKS_PER_SEC), 0);
    }

private:
    giac::context* ctx_;
    OutputSink& sink_;
    NumericSolutions* solutions_;
};

void Join(const vecteur& v, giac::context* ctx, std::string& out);

// One value in Maple's printed form.
void PrintMaple(const gen& g, giac::context* ctx, std::string& out)
{
    if (g.type == giac::_VECT) {
        const vecteur& v = *g._VECTptr;
        if (g.subtype == giac::_SEQ__VECT) {
            Join(v, ctx, out);
        } else if (g.subtype == giac::_SET__VECT) {
            out += '{';
            Join(v, ctx, out);
            out += '}';
        } else if (IsMatrix(g)) {
            out += "matrix([";
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i) out += ", ";
                out += '[';
                Join(*v[i]._VECTptr, ctx, out);
                out += ']';
            }
            out += "])";
        } else {
            out += '[';
            Join(v, ctx, out);
            out += ']';
        }
        return;
    }
    if (IsEquation(g)) {
        const vecteur& v = *g._SYMBptr->feuille._VECTptr;
        PrintMaple(v.front(), ctx, out);
        out += " = ";
        PrintMaple(v.back(), ctx, out);
        return;
    }
    // Maple keeps a >= b as b <= a, and spaces its relations.
    const bool greater = g.is_symb_of_sommet(giac::at_superieur_egal) || g.is_symb_of_sommet(giac::at_superieur_strict);
    const bool less = g.is_symb_of_sommet(giac::at_inferieur_egal) || g.is_symb_of_sommet(giac::at_inferieur_strict);
    if ((greater || less) && g._SYMBptr->feuille.type == giac::_VECT && g._SYMBptr->feuille._VECTptr->size() == 2) {
        const vecteur& v = *g._SYMBptr->feuille._VECTptr;
        const bool strict = g.is_symb_of_sommet(giac::at_superieur_strict) || g.is_symb_of_sommet(giac::at_inferieur_strict);
        PrintMaple(greater ? v.back() : v.front(), ctx, out);
        out += strict ? " < " : " <= ";
        PrintMaple(greater ? v.front() : v.back(), ctx, out);
        return;
    }
    if (g.is_symb_of_sommet(giac::at_program)) {
        out += ProcedureForm(TidyOutput(g.print(ctx)));
        return;
    }
    out += TidyOutput(g.print(ctx));
}

void Join(const vecteur& v, giac::context* ctx, std::string& out)
{
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        PrintMaple(v[i], ctx, out);
    }
}

// solve's answer as Maple gives it: values for one unknown given as a
// name, otherwise one set of equations per solution.
std::string PrintSolutions(const gen& call, const gen& result, giac::context* ctx)
{
    const vecteur args = CallArgs(call);
    const bool asSets = args.size() < 2 || args[1].type == giac::_VECT ||
                        (args[0].type == giac::_VECT && args[0].subtype == giac::_SET__VECT);
    if (!asSets || result.type != giac::_VECT) {
        // Values; an inequality that holds between two bounds as the set
        // of its conditions.
        auto value = [ctx](const gen& g, std::string& out) {
            if (!g.is_symb_of_sommet(giac::at_and)) return PrintMaple(g, ctx, out);
            const gen& f = g._SYMBptr->feuille;
            out += '{';
            if (f.type == giac::_VECT) Join(*f._VECTptr, ctx, out);
            else PrintMaple(f, ctx, out);
            out += '}';
        };
        std::string out;
        if (result.type == giac::_VECT && result.subtype != giac::_SET__VECT) {
            for (std::size_t i = 0; i < result._VECTptr->size(); ++i) {
                if (i) out += ", ";
                value((*result._VECTptr)[i], out);
            }
        } else {
            value(result, out);
        }
        return out;
    }
    std::vector<vecteur> solutions;
    const vecteur& v = *result._VECTptr;
    if (!v.empty() && IsEquation(v.front())) {
        solutions.push_back(v);
    } else {
        for (const gen& s : v) {
            if (s.type == giac::_VECT) solutions.push_back(*s._VECTptr);
            else {
                vecteur one;  // not vecteur(1, s): that constructor assigns over unset cells
                one.push_back(s);
                solutions.push_back(one);
            }
        }
    }
    std::string out;
    for (std::size_t i = 0; i < solutions.size(); ++i) {
        if (i) out += ", ";
        out += '{';
        Join(solutions[i], ctx, out);
        out += '}';
    }
    return out;
}

// A word in the printed form that stands on its own (not part of a name).
bool HasWord(const std::string& s, const std::string& word, bool signedAllowed)
{
    for (std::size_t p = s.find(word); p != std::string::npos; p = s.find(word, p + 1)) {
        const bool startOk = p == 0 || !(std::isalnum(static_cast<unsigned char>(s[p - 1])) || s[p - 1] == '_');
        const std::size_t e = p + word.size();
        const bool endOk = e >= s.size() || !(std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_');
        if (!startOk || !endOk) continue;
        if (!signedAllowed && p > 0 && (s[p - 1] == '+' || s[p - 1] == '-')) continue;
        return true;
    }
    return false;
}

// The text giac gave in place of a value (or of a member of a list of
// values) when the evaluation failed; empty when it did not.
// giac's evalf leaves the numbers of a product apart when names stand
// between them (36000.0*mQU*0.000277778/sQU); Maple multiplies them into
// one coefficient.
gen JoinNumberFactors(const gen& g, const giac::context* contextptr)
{
    if (g.type == giac::_VECT) {
        vecteur v;
        for (const gen& e : *g._VECTptr) v.push_back(JoinNumberFactors(e, contextptr));
        return gen(v, g.subtype);
    }
    if (g.type != giac::_SYMB) return g;
    const gen f = JoinNumberFactors(g._SYMBptr->feuille, contextptr);
    if (g._SYMBptr->sommet == giac::at_prod && f.type == giac::_VECT) {
        gen number(1);
        vecteur rest;
        int numbers = 0;
        for (const gen& e : *f._VECTptr) {
            if (e.type == giac::_DOUBLE_ || e.type == giac::_REAL || e.type == giac::_INT_ || e.type == giac::_ZINT) {
                number = number * e;
                ++numbers;
            } else {
                rest.push_back(e);
            }
        }
        if (numbers > 1) {
            number = giac::evalf(number, 1, contextptr);
            if (rest.empty()) return number;
            rest.insert(rest.begin(), number);
            return rest.size() == 1 ? rest.front() : giac::symbolic(giac::at_prod, gen(rest, giac::_SEQ__VECT));
        }
    }
    return giac::symbolic(g._SYMBptr->sommet, f);
}

std::string FailureText(const gen& g)
{
    if (g.type == giac::_STRNG) {
        const std::string& t = *g._STRNGptr;
        if (t.rfind("Error: ", 0) == 0 || t.rfind("Uninitialized local variable", 0) == 0) return t;
        return {};
    }
    if (g.type == giac::_VECT)
        for (const gen& e : *g._VECTptr)
            if (e.type == giac::_STRNG)
                if (std::string t = FailureText(e); !t.empty()) return t;
    return {};
}

std::string StripErrorPrefix(std::string text)
{
    for (const char* prefix : {"Error: ", "Error, ", "Error "})
        if (text.rfind(prefix, 0) == 0) return text.substr(std::string(prefix).size());
    return text;
}

}  // namespace

struct MapleSession::Impl {
    giac::context ctx;
    NullBuffer nullBuffer;
    std::ostream nullStream{&nullBuffer};

    Impl()
    {
        Settings();
        plots.SetNumericCurves(&curves);
    }

    NumericSolutions solutions;
    SolutionCurves curves{&ctx, solutions};
    PlotStatements plots;

    void Settings()
    {
        giac::xcas_mode(&ctx) = 1;  // Maple syntax in and out
        giac::logptr(&nullStream, &ctx);
        giac::decimal_digits(&ctx) = 10;
        gen("Digits:=10", &ctx).eval(1, &ctx);
    }

    bool Statement(const lw::enginehost::Statement& st, OutputSink& sink, int depth);
    bool ReadFile(const std::string& path, OutputSink& sink, int depth);
    // Results printed so far by the current command: each one after the
    // first starts on a line of its own.
    int printed = 0;

    bool Run(std::string_view command, OutputSink& sink, int depth)
    {
        if (depth == 0) printed = 0;
        for (const auto& st : SplitStatements(command))
            if (!Statement(st, sink, depth)) return false;
        return true;
    }
};

bool MapleSession::Impl::ReadFile(const std::string& path, OutputSink& sink, int depth)
{
    if (depth > 8) {
        sink.Error("Error, files read one another too deeply");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        sink.Error("Error, could not open `" + path + "` for reading");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // A file's statements print nothing; errors name the file.
    class FileSink : public OutputSink {
    public:
        FileSink(OutputSink& outer, const std::string& path) : outer_(outer), path_(path) {}
        void Text(int, const std::string&) override {}
        void Error(const std::string& text) override { outer_.Error("Error, while reading `" + path_ + "`: " + StripErrorPrefix(text)); }
        void Status(long a, long b, long c, long d) override { outer_.Status(a, b, c, d); }

    private:
        OutputSink& outer_;
        const std::string& path_;
    } fileSink(sink, path);
    return Run(text.str(), fileSink, depth + 1);
}

bool MapleSession::Impl::Statement(const lw::enginehost::Statement& st, OutputSink& sink, int depth)
{
    if (std::string file = ReadFileName(st.text); !file.empty()) return ReadFile(file, sink, depth);
    if (st.text == "restart") {  // every name forgotten, the settings as at start
        solutions.clear();
        plots.Clear();
        gen("restart", &ctx).eval(1, &ctx);
        Settings();
        return true;
    }
    if (PlotStatements::Handles(st.text)) return plots.Run(st.text, &ctx, sink);
    try {
        giac::first_error_line(0, &ctx);
        const gen parsed(TranslateInput(st.text), &ctx);
        if (giac::first_error_line(&ctx) > 0) {
            const std::string token = giac::error_token_name(&ctx);
            sink.Error(token.empty() || token == "end of input" ? "Error, syntax error: the statement is incomplete"
                                                                : "Error, syntax error near `" + token + "`");
            return false;
        }
        Evaluator ev(&ctx, sink, &solutions);
        std::string call = CallName(parsed);
        vecteur systemUnknowns;  // fsolve of a set of equations: its unknowns
        if (call == "csolve" || call == "cSolve") call = "solve";
        gen input = ev.Rewrite(parsed);
        if (call == "solve" && CallArgs(parsed).size() == 1) {
            // Maple solves for every name of the equations when no unknowns
            // are given, and answers with sets of equations.
            const gen equations = ev.Eval(input._SYMBptr->feuille);
            vecteur names = giac::lidnt(equations);
            input = giac::symbolic(input._SYMBptr->sommet, giac::makesequence(equations, gen(names, giac::_SET__VECT)));
        }
        if (call == "fsolve") {
            // giac's fsolve takes a system and its unknowns as lists.
            const vecteur a = CallArgs(input);
            if (!a.empty() && a[0].type == giac::_VECT && a[0].subtype == giac::_SET__VECT) {
                const gen equations = ev.Eval(a[0]);
                systemUnknowns = a.size() > 1 && a[1].type == giac::_VECT ? *a[1]._VECTptr : giac::lidnt(equations);
                input = giac::symbolic(input._SYMBptr->sommet, giac::makesequence(gen(*equations._VECTptr), gen(systemUnknowns)));
            }
        }
        const gen result = call == "evalf" ? JoinNumberFactors(ev.Eval(input), &ctx) : ev.Eval(input);
        if (giac::interrupted || giac::ctrl_c) {
            giac::ctrl_c = false;
            giac::interrupted = false;
            sink.Error("Error, computation interrupted");
            return false;
        }
        // giac answers some failures with a text in place of the value, or
        // in place of members of a list.
        if (const std::string failure = FailureText(result); !failure.empty()) {
            sink.Error("Error, " + StripErrorPrefix(failure));
            return false;
        }
        // An assignment to a name giac keeps for itself answers with a
        // list that starts with the complaint.
        if (result.type == giac::_VECT && !result._VECTptr->empty() && result._VECTptr->front().type == giac::_STRNG &&
            result._VECTptr->front()._STRNGptr->find("sto not allowed") != std::string::npos) {
            sink.Error("Error, attempting to assign to a name that is protected here (" + *result._VECTptr->front()._STRNGptr + ")");
            return false;
        }
        const std::string raw = result.print(&ctx);
        // An infinity without sign comes only from a division by zero (the
        // input's infinity is the positive one), except as a limit.
        if (HasWord(raw, "infinity", false) && call != "limit") {
            sink.Error("Error, numeric exception: division by zero");
            return false;
        }
        if (!st.showResult) return true;
        std::string out;
        if (call == "solve") {
            out = PrintSolutions(parsed, result, &ctx);
        } else if (!systemUnknowns.empty() && result.type == giac::_VECT) {
            // One set of equations per solution found.
            const vecteur& v = *result._VECTptr;
            const bool rows = IsMatrix(result);
            for (std::size_t i = 0; i < (rows ? v.size() : 1); ++i) {
                const vecteur& values = rows ? *v[i]._VECTptr : v;
                if (values.size() != systemUnknowns.size()) continue;
                if (!out.empty()) out += ", ";
                out += '{';
                for (std::size_t j = 0; j < values.size(); ++j) {
                    if (j) out += ", ";
                    PrintMaple(systemUnknowns[j], &ctx, out);
                    out += " = ";
                    PrintMaple(values[j], &ctx, out);
                }
                out += '}';
            }
        } else if (call == "fsolve" && result.type == giac::_VECT && result.subtype == 0 && !IsMatrix(result) &&
                   (result._VECTptr->empty() || !IsEquation(result._VECTptr->front()))) {
            // Maple's fsolve answers a polynomial's real roots as a sequence.
            Join(*result._VECTptr, &ctx, out);
        } else if (call == "dsolve" && !IsEquation(result) && result.type != giac::_VECT && CallArgs(parsed).size() >= 2 &&
                   CallArgs(parsed)[1].type == giac::_SYMB) {
            // Maple answers with the unknown function's equation.
            PrintMaple(CallArgs(parsed)[1], &ctx, out);
            out += " = ";
            PrintMaple(result, &ctx, out);
        } else if (call == "roots" && result.type == giac::_VECT) {
            // Pairs of root and multiplicity: a list of lists, not a matrix.
            out += '[';
            for (std::size_t i = 0; i < result._VECTptr->size(); ++i) {
                if (i) out += ", ";
                const gen& pair = (*result._VECTptr)[i];
                out += '[';
                if (pair.type == giac::_VECT) Join(*pair._VECTptr, &ctx, out);
                out += ']';
            }
            out += ']';
        } else if (call == "limit" && HasWord(raw, "infinity", false)) {
            out = "undefined";
        } else if (call == "sto" && CallArgs(parsed).size() == 2) {
            // Maple echoes an assignment as "name := value".
            PrintMaple(CallArgs(parsed)[1], &ctx, out);
            out += " := ";
            PrintMaple(result, &ctx, out);
        } else {
            PrintMaple(result, &ctx, out);
        }
        if (!out.empty()) sink.Text(kTextResult, printed++ ? "\n" + out : out);
        return true;
    } catch (const std::exception& e) {
        const bool stopped = giac::interrupted || giac::ctrl_c;
        giac::ctrl_c = false;
        giac::interrupted = false;
        sink.Error(stopped ? std::string("Error, computation interrupted") : "Error, " + StripErrorPrefix(e.what()));
        return false;
    }
}

MapleSession::MapleSession() : impl_(std::make_unique<Impl>()) {}
MapleSession::~MapleSession() = default;

bool MapleSession::Evaluate(std::string_view command, OutputSink& sink)
{
    // A stop that came after the previous command had ended is not for
    // this one.
    giac::ctrl_c = false;
    giac::interrupted = false;
    return impl_->Run(command, sink, 0);
}

void MapleSession::RequestInterrupt()
{
    giac::ctrl_c = true;
    giac::interrupted = true;
}

}  // namespace lw::enginehost
