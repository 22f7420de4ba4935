// The primitive set: every name the engine knows at start.
#include "mathprep/engine/Engine.h"

#include <deque>

namespace mathprep {

// These handlers share the one signature that DefineExpandable takes as ExpandFn. Only their
// addresses are used here: each is stored with a data word under its name.
bool ExpandInput(Expandable*, Token&, SymbolData*&);
bool ExpandNumber(Expandable*, Token&, SymbolData*&);
bool ExpandMeaning(Expandable*, Token&, SymbolData*&);
bool ExpandJobname(Expandable*, Token&, SymbolData*&);
bool ExpandOwnVerbatimEnvironments(Expandable*, Token&, SymbolData*&);
bool ExpandThe(Expandable*, Token&, SymbolData*&);
bool ExpandNoexpand(Expandable*, Token&, SymbolData*&);
bool ExpandCase(Expandable*, Token&, SymbolData*&);

namespace {
// Parameters that only store their values: one variable each.
std::deque<int32_t> g_intStore;
// A deque for the same reason as g_intStore: growth at the end leaves earlier elements in place,
// so the addresses already handed to primitives stay valid. A vector would move its elements and
// leave those pointers dangling.
std::deque<TokenListRef> g_toksStore;

// Enters a name whose meaning is a Primitive. The code says which command it is, and num tells
// apart names that share a code. ptr is the address of the variable behind a parameter and stays
// null for names without one. The names given flag 1 below all carry codes that ScanInternal has a
// case for, so a new readable name needs both the flag and a case there.
void DefinePrimitive(const char* name, int code, int flag, int num, void* ptr = nullptr)
{
    g_cstable.DefinePrimitiveName(name, NewMeaning<Primitive>(code, static_cast<uint8_t>(flag), num, ptr));
}
void DefineSimplePrimitive(const char* name, int code) { DefinePrimitive(name, code, 0, 0); }
// Only the address is kept, so var must live as long as the meaning does. The void pointer loses
// its type: ScanInternal casts it back by code alone, to int32_t* for 67, 70 and 74. A code from
// another group would make it read the variable as the wrong type.
void DefineParam(const char* name, int code, int32_t* var) { DefinePrimitive(name, code, 1, 0, var); }
// The code is fixed at 78 because that is the case in which ScanInternal casts ptr back to
// TokenListRef*.
void DefineToksParam(const char* name, TokenListRef* var) { DefinePrimitive(name, 78, 1, 0, var); }
// An expandable name carries a function instead of a command code. The data word lets one function
// serve two names, as ExpandCase and ExpandCr do below.
void DefineExpandable(const char* name, ExpandFn fn, intptr_t data)
{
    g_cstable.DefinePrimitiveName(name, NewMeaning<Expandable>(fn, data));
}
// Hands out the address of a new variable that starts at 0. The store keeps ownership, and the
// address holds until InitPrimitives next clears the store.
int32_t* NewInt()
{
    g_intStore.push_back(0);
    return &g_intStore.back();
}
// The token list counterpart of NewInt, with the same ownership and lifetime.
TokenListRef* NewToks()
{
    g_toksStore.emplace_back();
    return &g_toksStore.back();
}
}  // namespace

void InitPrimitives()
{
    // Clearing the stores ends the life of every variable that NewInt and NewToks gave out, so
    // parameter meanings from an earlier call point at nothing until the names are defined again
    // below. Variables in g_params are only pointed at, so their values are not reset here.
    g_intStore.clear();
    g_toksStore.clear();
    DefineSimplePrimitive("zksbreak", 0);
    DefineSimplePrimitive("zkscheckouter", 1);
    DefineSimplePrimitive("char", 4);
    DefineSimplePrimitive("hskip", 9);
    DefineSimplePrimitive("vskip", 10);
    DefineSimplePrimitive("mskip", 11);
    const char* hooks[] = {"hfil", "hfill", "hfilneg", "hss", "vfil", "vfill", "vfilneg", "vss"};
    // The position in the array is part of the code: hfil gets 12, hss 15 and vss 12 + 7 = 19,
    // just below the 20 of kern. Reordering or inserting a name shifts the codes of those after
    // it.
    for (int i = 0; i < 8; ++i) DefineSimplePrimitive(hooks[i], 12 + i);
    DefineSimplePrimitive("kern", 20);
    DefineSimplePrimitive("mkern", 21);
    DefineSimplePrimitive("insert", 22);
    DefineSimplePrimitive("mark", 23);
    DefineSimplePrimitive("vadjust", 24);
    DefineSimplePrimitive("penalty", 25);
    DefineSimplePrimitive("hrule", 26);
    DefineSimplePrimitive("vrule", 27);
    DefineSimplePrimitive("end", 28);
    DefineSimplePrimitive("dump", 29);
    DefineSimplePrimitive("zks@writedef", 30);
    // Code 41 stands out of sequence. Each call carries its own code, so the order of these lines
    // has no effect on the result.
    DefineSimplePrimitive("zks@packages@add", 41);
    DefineSimplePrimitive("zkstag", 31);
    DefineSimplePrimitive("zkshmode", 32);
    DefineSimplePrimitive("zksvmode", 33);
    DefineSimplePrimitive("zksopentag", 34);
    DefineSimplePrimitive("zksclosetag", 35);
    // Three names share code 36, and only num, 1 to 3, tells the command which one was read.
    DefinePrimitive("endinput", 36, 0, 1);
    DefinePrimitive("zks@bodyendinput", 36, 0, 2);
    DefinePrimitive("zks@lateendinput", 36, 0, 3);
    DefineSimplePrimitive("par", 37);
    DefineSimplePrimitive("show", 40);
    DefineSimplePrimitive("raise", 44);
    DefineSimplePrimitive("lower", 45);
    DefinePrimitive("message", 47, 0, 1);
    DefinePrimitive("errmessage", 47, 0, 2);
    DefineSimplePrimitive("openin", 48);
    DefineSimplePrimitive("read", 49);
    DefineSimplePrimitive("closein", 50);
    // The output commands share code 51 and are told apart by num, 0 to 4, so a new one needs a
    // number not yet used here.
    DefinePrimitive("immediate", 51, 0, 0);
    DefinePrimitive("write", 51, 0, 1);
    DefinePrimitive("openout", 51, 0, 2);
    DefinePrimitive("closeout", 51, 0, 3);
    DefinePrimitive("zksextproc", 51, 0, 4);
    DefineSimplePrimitive("font", 52);
    DefineSimplePrimitive("skewchar", 54);
    DefineSimplePrimitive("textfont", 55);
    DefineSimplePrimitive("scriptfont", 56);
    DefineSimplePrimitive("scriptscriptfont", 56);
    DefineSimplePrimitive("begingroup", 58);
    DefineSimplePrimitive("endgroup", 59);
    DefineSimplePrimitive("relax", 60);
    DefineSimplePrimitive("ignorespaces", 61);
    DefineSimplePrimitive("aftergroup", 62);
    DefineSimplePrimitive("afterassignment", 63);
    // The prefixes are separate bits, not a running count, so a combination stays readable as one
    // number: long with global is 1 + 4 = 5. A further prefix would have to take 8.
    DefinePrimitive("long", 64, 0, 1);
    DefinePrimitive("outer", 64, 0, 2);
    DefinePrimitive("global", 64, 0, 4);
    // Again num separates the names under one code. The numbers are not contiguous: no name here
    // uses 2.
    DefinePrimitive("chardef", 65, 0, 0);
    DefinePrimitive("mathchardef", 65, 0, 1);
    DefinePrimitive("muskipdef", 65, 0, 3);
    // The index becomes num, and ScanInternal picks the table by it: 0 reads g_catcode, 1
    // g_mathcode, 2 g_lccode and 3 g_uccode. The last two names, 4 and 5, fall to its default and
    // read as 0, so this order must match that switch.
    const char* codes[] = {"catcode", "mathcode", "lccode", "uccode", "sfcode", "delcode"};
    for (int i = 0; i < 6; ++i) DefinePrimitive(codes[i], 66, 1, i);
    // A register family has one name and no pointer. Which register is meant comes from the input:
    // ScanInternal calls ScanInt for the number after the name.
    DefinePrimitive("count", 68, 1, 0);
    DefineSimplePrimitive("countdef", 69);
    DefinePrimitive("dimen", 71, 1, 0);
    DefineSimplePrimitive("dimendef", 72);
    DefineSimplePrimitive("fontdimen", 73);
    DefineSimplePrimitive("skipdef", 76);
    DefinePrimitive("skip", 77, 1, 1);
    DefinePrimitive("toks", 79, 1, 0);
    DefineSimplePrimitive("toksdef", 80);
    DefineSimplePrimitive("advance", 81);
    DefineSimplePrimitive("multiply", 82);
    DefineSimplePrimitive("divide", 83);
    DefineSimplePrimitive("let", 84);
    DefineSimplePrimitive("futurelet", 85);
    DefineSimplePrimitive("setbox", 87);
    // Here num tells the three box sizes apart. Read as a value, each takes a box number from the
    // input and gives a dimension of 0.
    DefinePrimitive("wd", 88, 1, 1);
    DefinePrimitive("ht", 88, 1, 2);
    DefinePrimitive("dp", 88, 1, 3);
    DefineSimplePrimitive("hbox", 89);
    DefineSimplePrimitive("vbox", 90);
    DefineSimplePrimitive("lastbox", 91);
    DefineSimplePrimitive("unhbox", 92);
    DefineSimplePrimitive("unhcopy", 93);
    DefineSimplePrimitive("unvbox", 94);
    DefineSimplePrimitive("unvcopy", 95);
    DefinePrimitive("box", 96, 1, 0);
    DefineSimplePrimitive("def", 97);
    DefineSimplePrimitive("gdef", 98);
    DefineSimplePrimitive("edef", 99);
    DefineSimplePrimitive("xdef", 100);
    DefinePrimitive("eqno", 102, 0, 0);
    DefinePrimitive("leqno", 102, 0, 1);
    DefineSimplePrimitive("halign", 105);
    DefineSimplePrimitive("valign", 106);
    DefineSimplePrimitive("span", 108);
    DefineSimplePrimitive("omit", 109);
    DefineSimplePrimitive("noalign", 110);

    // Integer parameters that the engine merely remembers. Nothing but the primitive holds the
    // address of the variable, so the value can be reached only through the name. All start at 0,
    // the date and time ones included: year reads as 0 until something assigns it.
    const char* intParams[] = {"pretolerance",
                               "tolerance",
                               "hbadness",
                               "vbadness",
                               "linepenalty",
                               "hyphenpenalty",
                               "exhyphenpenalty",
                               "binoppenalty",
                               "relpenalty",
                               "clubpenalty",
                               "widowpenalty",
                               "displaywidowpenalty",
                               "brokenpenalty",
                               "predisplaypenalty",
                               "postdisplaypenalty",
                               "interlinepenalty",
                               "floatingpenalty",
                               "outputpenalty",
                               "doublehyphendemerits",
                               "finalhyphendemerits",
                               "adjdemerits",
                               "looseness",
                               "pausing",
                               "holdinginserts",
                               "tracingonline",
                               "tracingmacros",
                               "tracingstats",
                               "tracingparagraphs",
                               "tracingpages",
                               "tracingoutput",
                               "tracinglostchars",
                               "tracingcommands",
                               "tracingrestores",
                               "language",
                               "uchyph",
                               "lefthyphenmin",
                               "righthyphenmin",
                               "defaulthyphenchar",
                               "defaultskewchar",
                               "endlinechar",
                               "showboxbreadth",
                               "showboxdepth",
                               "errorcontextlines",
                               "delimiterfactor",
                               "fam",
                               "maxdeadcycles",
                               "hangafter",
                               "mag",
                               "time",
                               "day",
                               "month",
                               "year",
                               "inputlineno",
                               "lastpenalty",
                               "deadcycles",
                               "spacefactor"};
    for (const char* n : intParams) DefineParam(n, 67, NewInt());
    // These use the same code 67 but point at members of g_params, so engine code can read
    // directly what the input assigns through the name. Moving a name from the list above to this
    // group is the way to let C++ code see its value.
    DefineParam("globaldefs", 67, &g_params.globaldefs);
    DefineParam("escapechar", 67, &g_params.escapechar);
    DefineParam("zks@dobraces", 67, &g_params.dobraces);
    DefineParam("zks@dollar", 67, &g_params.dollar);
    // An integer, separate from the token list parameter named output further down.
    DefineParam("zks@output", 67, &g_params.output);
    DefineParam("newlinechar", 67, &g_params.newlinechar);
    DefineParam("zks@utf", 67, &g_params.utf8);

    // Code 70 makes ScanInternal report type 1, so these count as dimensions in scaled points
    // although they are stored in plain integers like the ones above. ScanDimen accepts them
    // whole, with no unit after them.
    const char* dimenParams[] = {"hfuzz",
                                 "vfuzz",
                                 "boxmaxdepth",
                                 "splitmaxdepth",
                                 "delimitershortfall",
                                 "nulldelimiterspace",
                                 "scriptspace",
                                 "parindent",
                                 "overfullrule",
                                 "emergencystretch",
                                 "hsize",
                                 "vsize",
                                 "maxdepth",
                                 "lineskiplimit",
                                 "mathsurround",
                                 "predisplaysize",
                                 "displaywidth",
                                 "displayindent",
                                 "hangindent",
                                 "hoffset",
                                 "voffset",
                                 "lastkern",
                                 "prevdepth",
                                 "pagegoal",
                                 "pagetotal",
                                 "pagestretch",
                                 "pagefilstretch",
                                 "pagefillstretch",
                                 "pagefilllstretch",
                                 "pageshrink",
                                 "pagedepth"};
    for (const char* n : dimenParams) DefineParam(n, 70, NewInt());

    // Code 74 gives type 2, glue. Each parameter is a single int32_t, so only the natural size has
    // a place; ScanGlue likewise reads stretch and shrink without keeping them.
    const char* glueParams[] = {"baselineskip",
                                "lineskip",
                                "parskip",
                                "abovedisplayskip",
                                "belowdisplayskip",
                                "abovedisplayshortskip",
                                "belowdisplayshortskip",
                                "leftskip",
                                "rightskip",
                                "topskip",
                                "splittopskip",
                                "spaceskip",
                                "xspaceskip",
                                "parfillskip",
                                "thinmuskip",
                                "medmuskip",
                                "thickmuskip",
                                "tabskip",
                                "lastskip"};
    for (const char* n : glueParams) DefineParam(n, 74, NewInt());

    // Token lists kept only for their names, each in its own element of g_toksStore. The ones
    // after the loop live in g_params, where engine code can reach them.
    const char* toksParams[] = {"output", "everyhbox", "everyvbox", "everyjob", "everycr", "errhelp", "zks@display@proc", "zks@everyhbox"};
    for (const char* n : toksParams) DefineToksParam(n, NewToks());
    DefineToksParam("everypar", &g_params.everypar);
    DefineToksParam("everymath", &g_params.everymath);
    DefineToksParam("everydisplay", &g_params.everydisplay);
    DefineToksParam("zks@everycellstart", &g_params.cellStart);
    DefineToksParam("zks@everycellend", &g_params.cellEnd);
    DefineToksParam("zks@everyrowstart", &g_params.rowStart);
    DefineToksParam("zks@everyrowend", &g_params.rowEnd);
    DefineToksParam("zks@inline@proc", &g_params.inlineProc);
    // A list of its own, apart from everypar above: assigning one leaves the other unchanged.
    DefineToksParam("zks@everypar", &g_params.zksEverypar);
    DefineToksParam("zks@packages", &g_params.packages);

    DefineExpandable("input", &ExpandInput, 0);
    DefineExpandable("number", &ExpandNumber, 0);
    DefineExpandable("meaning", &ExpandMeaning, 0);
    DefineExpandable("jobname", &ExpandJobname, 0);
    DefineExpandable("zks@ownverbenvs", &ExpandOwnVerbatimEnvironments, 0);
    DefineExpandable("the", &ExpandThe, 0);
    DefineExpandable("noexpand", &ExpandNoexpand, 0);
    // One function does both directions, with data 0 for uppercase and 1 for lowercase. Both are
    // expandable here, whereas in TeX they are commands that expansion leaves alone.
    DefineExpandable("uppercase", &ExpandCase, 0);
    DefineExpandable("lowercase", &ExpandCase, 1);
    // With TeX's usual categories none of these three characters is a letter, so a backslash typed
    // before them does not form this name, and an ordinary macro name cannot clash with it.
    DefineExpandable("]&[", &ExpandTab, 0);
    // Both names run ExpandCr, which can tell them apart only by the data word: 0 for cr and 1 for
    // crcr.
    DefineExpandable("cr", &ExpandCr, 0);
    DefineExpandable("crcr", &ExpandCr, 1);
}

}  // namespace mathprep
