// The everyday computations the computation benchmarks time: the document's
// mathematics (LaTeX as typed), the computation command run on it, and the
// same mathematics written in the engine's Maple language (what giac is
// given directly). Plain C++ (no giac, no Qt): read by both sides.
#pragma once

#include <cstdint>

namespace compute_table {

struct Case {
    const char* tex;
    std::int32_t command;
    const char* maple;
};

inline constexpr Case kCases[] = {
    {"2+3\\cdot 4", 20001, "2+3*4"},
    {"\\frac{1}{2}+\\frac{1}{3}", 20001, "1/2+1/3"},
    {"2^{100}", 20001, "2^100"},
    {"\\sqrt{8}", 20001, "sqrt(8)"},
    {"\\binom{10}{3}", 20001, "binomial(10,3)"},
    {"\\pi", 20002, "evalf(Pi)"},
    {"\\sqrt{2}", 20002, "evalf(sqrt(2))"},
    {"\\frac{x^{2}-1}{x-1}", 20003, "simplify((x^2-1)/(x-1))"},
    {"\\sin^{2}x+\\cos^{2}x", 20003, "simplify(sin(x)^2+cos(x)^2)"},
    {"(x+1)^{5}", 20007, "expand((x+1)^5)"},
    {"(a+b)(a-b)", 20007, "expand((a+b)*(a-b))"},
    {"x^{2}-1", 20005, "factor(x^2-1)"},
    {"x^{3}-8", 20005, "factor(x^3-8)"},
    {"360", 20005, "ifactor(360)"},
    {"x^{2}-5x+6=0", 20070, "solve({x^2-5*x+6=0},{x})"},
    {"\\alpha^{2}=4", 20070, "solve({alpha^2=4},{alpha})"},
    {"x+y=3,x-y=1", 20070, "solve({x+y=3,x-y=1},{x,y})"},
    {"\\frac{d}{dx}x^{3}", 20001, "diff(x^3,x)"},
    {"\\int x^{2}\\,dx", 20001, "int(x^2,x)"},
    {"\\int_{0}^{1}x^{2}\\,dx", 20001, "int(x^2,x=0..1)"},
    {"\\lim_{x\\rightarrow 0}\\frac{\\sin x}{x}", 20001, "limit(sin(x)/x,x=0)"},
    {"\\sum_{k=1}^{10}k^{2}", 20001, "sum(k^2,k=1..10)"},
    {"\\sum_{k=1}^{100}k", 20001, "sum(k,k=1..100)"},
    {"\\prod_{k=1}^{6}k", 20001, "product(k,k=1..6)"},
    {"\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}", 20016, "det(matrix([[1,2],[3,4]]))"},
    {"\\begin{bmatrix}1&2\\\\3&4\\end{bmatrix}", 20014, "inverse(matrix([[1,2],[3,4]]))"},
    {"\\begin{pmatrix}2&0\\\\0&3\\end{pmatrix}", 20012, "eigenvals(matrix([[2,0],[0,3]]))"},
    {"\\left(\\begin{matrix}1&2\\\\3&4\\end{matrix}\\right)", 20017, "transpose(matrix([[1,2],[3,4]]))"},
    {"(1+2i)(3-i)", 20001, "(1+2*I)*(3-I)"},
    {"\\left| 3+4i\\right|", 20001, "abs(3+4*I)"},
    {"\\frac{1}{1+i}", 20001, "1/(1+I)"},
};

}  // namespace compute_table
