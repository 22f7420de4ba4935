// What a class's or package's command prints, found by running its
// definitions: a small, bounded evaluator of TeX macro code. It reads the
// code of the class, the packages and the document's head in TeX's order
// (definitions, counters, conditionals, package options), then runs the
// commands of those files that the document calls, one after another in
// the document's order, so that a counter stepped by one call is seen by
// the next (a question part's label "(b)", example "(3)", a total summed
// through \addtocounter).
//
// It knows macros (\def and kin, \let, \futurelet, \newcommand and kin,
// \newenvironment), \csname, \expandafter, \noexpand, counters and count
// registers (\newcounter with a counter it is reset within, \setcounter,
// \stepcounter, \refstepcounter, \addtocounter, \value, \arabic, \alph,
// \roman and their kin), boxes kept by \setbox, TeX's conditionals (\ifx,
// \if, \ifnum, \ifcase, \ifodd, \newif's booleans...), LaTeX's
// \@ifnextchar, \@ifstar and \@ifundefined, \AtBeginDocument hooks and
// package options (\DeclareOption, \ExecuteOptions, \ProcessOptions), and
// LaTeX's list environment (each \item's label, \usecounter).
// Lengths, spaces, penalties, fonts and sizes, messages and marks print
// nothing. Whatever else a call meets (an alignment, a length's value, a
// file, an unknown command), or a call that runs past a bound of steps or
// of text, gives no answer: the caller keeps what it had. It never prints
// TeX code: an answer holds text, formulas as written ($...$) and the font
// commands \textbf, \textit and \emph.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace filtercore {

class ClassCodeEvaluator {
public:
    ClassCodeEvaluator();
    ~ClassCodeEvaluator();
    ClassCodeEvaluator(const ClassCodeEvaluator&) = delete;
    ClassCodeEvaluator& operator=(const ClassCodeEvaluator&) = delete;

    // The packages and class the document loads (names without extension):
    // \@ifpackageloaded and \@ifclassloaded answer from them.
    void SetLoaded(std::set<std::string, std::less<>> names);
    // Runs one file of code as TeX reads a class or package (its "@" a
    // letter; atLetter false for a document's head) with the options it is
    // given (a comma list, the class's options among them). What the code
    // does that the evaluator does not know is passed over; what it
    // prints is dropped.
    void RunFile(std::string_view code, std::string_view options, bool atLetter = true);
    // Takes from a file only the booleans it allocates (\newif), false: a
    // package the class or a package loads in turn, whose conditionals
    // their commands test; its other code is not run.
    void ReadAllocations(std::string_view code);
    // Takes from such a file the commands it defines where a line starts
    // with the definition (\newcommand and kin, etoolbox's \newrobustcmd,
    // \def, \gdef), each read on its own, the file's other code not run,
    // and only those the files run leave undefined: a class's title code
    // that prints a field through a command of its companion package, a
    // tree package's node through the package it builds on. Read after
    // the files: their own definitions stand.
    void ReadDefinitions(std::string_view code);
    // What the \AtBeginDocument hooks print (empty when nothing), in their
    // order; a hook that does something the evaluator does not know prints
    // nothing. Once.
    std::optional<std::string> BeginDocument();
    // What the class's own title block prints (its \@maketitle: authors,
    // addresses, contact lines set by its code) when the class calls
    // \maketitle itself as the document begins (an \AtBeginDocument hook,
    // code added to \document); none otherwise or when the evaluator
    // gives no answer. Plain words and formulas, and the notes it files
    // for the page's foot (a title's footnote) as \footnote{...} at its end.
    std::optional<std::string> ClassTitleBlock();
    // The same of the \AtEndDocument hooks, run after the document's last
    // call (the notes an exam class collected through the document). The
    // words of both are plain text (no font commands).
    std::optional<std::string> EndDocument();
    // What the TeX of a call prints (the call and the arguments the
    // document gives it: "\part", "\answer*{$x=$}"), the counters and
    // definitions it changes kept for the calls after it; none when the
    // call gives no answer (see above). The call's text ends where the
    // document's next token would stand: a look ahead past it sees the
    // end of a paragraph.
    std::optional<std::string> Evaluate(std::string_view call);
    // The same for the call that begins text (a command, or \begin or \end
    // of an environment, then the document's text after it): only as much
    // as TeX reads for the call is run; length is where it ends in text
    // (the text's end is its paragraph's: an argument delimited by \par
    // ends there). A call that gives no answer changes nothing for the
    // calls after it but the numbers it gave (\refstepcounter, an item's).
    // An environment's \begin keeps its definitions for its \end. A blank
    // the call sets last (a label's box filled out) ends the answer.
    std::optional<std::string> EvaluateCall(std::string_view text, std::size_t& length);
    // Whether the files make a character stand for an active meaning in
    // formulas (\mathcode "8000: an abbreviation's first sign).
    bool MakesMathActive() const;
    // Replaces in a formula's TeX (without its "$") each such character and
    // what its meaning reads after it by what it stands for, the rest as
    // written; false (the formula unchanged) when it holds none or the
    // evaluator gives no answer.
    bool ExpandMathActive(std::string& formula);
    // What the code and the calls run so far wrote to LaTeX's .aux (a
    // \write or \protected@write to \@auxout, expanded as TeX writes it),
    // a line each: what TeX's next run reads back at \begin{document}.
    const std::string& AuxWritten() const;
    // Runs such lines as TeX reads the .aux at \begin{document} of its
    // second run (its "@" a letter): the data a package gathered through
    // the whole document (the points of every problem, a version line's
    // date) is then there for the first call, as it is for TeX. Once,
    // before the first call.
    void ReadAux(std::string_view lines);
    // A copy of the evaluator as it stands, for a run through the
    // document's calls that only finds what they write to the .aux.
    std::unique_ptr<ClassCodeEvaluator> Copy() const;
    // The last token the last call read at its top level (where a call
    // that gave no answer stopped, for a report).
    std::string LastCommand() const;
    // Gives a box register ("1", "\\codebox") the document's TeX that
    // makes it, for a box the evaluator cannot make itself (a command of
    // the document's body, a table): a call that uses the box prints that
    // TeX as it stands, in a group, for the writer to read as the rest of
    // the document's text.
    void KeepBox(std::string_view reg, std::string_view tex);
    // A group of the document's own around the calls that follow, and its
    // end: an alignment's cell (what its calls set locally, a box register
    // included, is given back at the end).
    void BeginGroup();
    void EndGroup();
    // Marks the definitions made so far as the class's and packages' (the
    // document's head is run after it).
    void MarkFilesRead();
    // After the file of a package that computes with macros the evaluator
    // cannot follow step by step (fp's fixed-point numbers, siunitx's
    // \num): its commands compute as the package does (PackageArithmetic).
    void TakePackageArithmetic(std::string_view package);
    // Whether the command (environment: its begin and end) is one the class
    // or package files define and the document's head left as they are.
    bool FilesDefine(std::string_view name, bool environment) const;
    // Whether the command (without its backslash) changes a counter
    // (\newcounter, \setcounter, \addtocounter, \stepcounter,
    // \refstepcounter): the document's body hands each such call to the
    // evaluator in its order, so that the calls after it (a class's, a
    // package's, \the of the document's own counter) see what TeX sees.
    static bool ChangesCounter(std::string_view name);
    // Whether the call at the start of the text prints a counter the
    // document's own head or body allocates (\newcounter after the files):
    // \thename, \arabic{name} and kin. Its number is a word of the text,
    // since the evaluator sees every change of it (none made by a macro
    // of the head, whose calls the writers read themselves).
    bool PrintsDocumentCounter(std::string_view call) const;
    // Whether the class and package code defines the command (without its
    // backslash) as a macro.
    bool DefinesMacro(std::string_view name) const;
    // Whether the last EvaluateCall defined or changed a macro that
    // \maketitle uses (directly or through the macros it uses): a call
    // that keeps its text for the title block.
    bool LastCallStoredForTitle() const;
    // Whether it defines the environment (\newenvironment or \def of its
    // name and end).
    bool DefinesEnvironment(std::string_view name) const;
    // Whether the calls so far left a list of the class's open (\list,
    // \begin{list}): the document's \item there prints the list's label.
    bool InList() const;

    // Whether the kernel's meaning of the command only keeps its argument
    // for \maketitle (\title, \author, \date): a class's or package's own
    // meaning of it is the one the evaluator runs (one that prints the
    // author's name in the margin at the call), unlike the kernel's other
    // commands, whose meanings the evaluator keeps.
    static bool KeptForTitle(std::string_view name);

    // The bound of tokens one call may read, and one file (at most three
    // times its own tokens).
    static constexpr long kStepLimit = 200000;
    static constexpr long kFileStepLimit = 2000000;

    class Engine;

private:
    std::unique_ptr<Engine> engine_;
    std::string RunHooks(bool end);
    bool begun_ = false;
    bool ended_ = false;
};

}  // namespace filtercore

namespace filtercore {

// The evaluator of a document's code: the files of its class and of the
// packages it loads (their code, in TeX's order), each run with the
// options its \documentclass or \usepackage line gives it and the class's
// options (LaTeX offers those to every package), then the document's head;
// the booleans of the packages those files load in turn (required) first.
std::unique_ptr<ClassCodeEvaluator> EvaluatorOfDocument(std::string_view classLine, std::string_view head,
                                                        const std::vector<std::string_view>& files,
                                                        const std::vector<std::string_view>& required = {});

// Replaces in TeX text each call of a command or environment that wanted
// names (name without backslash; environment true for \begin{name} and
// \end{name}), and each \item of a list the evaluator opened, by what the
// evaluator answers it prints, in the text's order; a call it gives no answer for stays as written (with onlyWords,
// also one that prints no letter: the writer's own reading of it stands).
// Formulas, verbatim text and comments are passed over.
// With cells, the text is an alignment's rows: each cell is a group.
void PrintClassCalls(std::string& tex, ClassCodeEvaluator& evaluator,
                     const std::function<bool(std::string_view name, bool environment)>& wanted, bool onlyWords = false,
                     bool cells = false);

// Replaces in a paragraph's token text each \the of a register that the
// reader kept as two commands (\QTO{the}{\the}\QTO{textwidth}{\textwidth})
// by the value the evaluator knows the register holds, as TeX prints it
// ("390.0pt"); one whose value it does not know stays as it is.
void PrintKeptRegisterValues(std::string& text, ClassCodeEvaluator& evaluator);

// What the class's or a package's own meaning of a command with one
// argument prints at its call around that argument, as the answer's text
// before and after it (a class whose \author prints "Author: " and the
// names in the margin); none when the files leave the command to the
// kernel, the call gives no answer, or prints no word of its own (the
// letters of the answer's font commands are none). The call is run: what
// it steps is stepped, as the document's call steps it.
std::optional<std::pair<std::string, std::string>> PrintedAroundArgument(ClassCodeEvaluator& evaluator, std::string_view name);

}  // namespace filtercore
