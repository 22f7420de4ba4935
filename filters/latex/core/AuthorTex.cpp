#include "AuthorTex.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace filtercore {
namespace {

// The index just after the group opening at text[open] ('{'), npos when it
// does not close.
std::size_t GroupEnd(std::string_view text, std::size_t open)
{
    if (open >= text.size() || text[open] != '{') return std::string_view::npos;
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// COUNT groups right after at; false when one is missing.
// Whether the style of \QTR{name}{text} is a command that takes its text
// as its argument (\mathsf{End}, \textbf{word}, \emph{word}) rather than
// a declaration that runs to the group's end (\bf, \large): LaTeX's math
// alphabets and text font commands.
bool StyleTakesItsText(std::string_view name)
{
    if (name == "emph" || name == "underline" || name == "boldsymbol") return true;
    for (const std::string_view prefix : {std::string_view("math"), std::string_view("text")})
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix && name != "textstyle") return true;
    return false;
}

bool Arguments(std::string_view text, std::size_t& at, int count, std::vector<std::string_view>& args)
{
    args.clear();
    for (int n = 0; n < count; ++n) {
        const std::size_t end = GroupEnd(text, at);
        if (end == std::string_view::npos) return false;
        args.push_back(text.substr(at + 1, end - at - 2));
        at = end;
    }
    return true;
}

std::string Trimmed(std::string text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Whether a row has an alignment point of its own: an "&" outside every
// group and inner environment (an array's or a matrix's "&" separates that
// environment's columns, not the display's).
bool AlignsAtTopLevel(std::string_view row)
{
    int depth = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '\\') {
            if (row.compare(i, 7, "\\begin{") == 0) ++depth;
            else if (row.compare(i, 5, "\\end{") == 0) --depth;
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '&' && depth == 0) {
            return true;
        }
    }
    return false;
}

// The rows of an equation's body: each \RD{cells}{..}{..}{label}{..}.
std::string Display(std::string_view body, std::string_view label)
{
    std::vector<std::string> rows, spaces;
    std::size_t at = 0;
    std::vector<std::string_view> args;
    while ((at = body.find("\\RD{", at)) != std::string_view::npos) {
        std::size_t p = at + 3;
        if (!Arguments(body, p, 1, args)) break;
        std::string row;
        const std::string_view cells = args[0];
        std::vector<std::string_view> rest;
        if (!Arguments(body, p, 4, rest)) rest.assign(4, std::string_view());
        // The cells joined by "&"; what stands between them (a row of text
        // between the rows, \intertext{...}) is kept as it is.
        std::size_t c = 0, from = 0;
        bool cellBefore = false;
        std::vector<std::string_view> cell;
        while ((c = cells.find("\\CELL{", c)) != std::string_view::npos) {
            std::size_t q = c + 5;
            if (!Arguments(cells, q, 1, cell)) break;
            row += AuthorTex(cells.substr(from, c - from));
            if (cellBefore) row += " & ";
            row += Trimmed(AuthorTex(cell[0]));
            cellBefore = true;
            c = from = q;
        }
        row = Trimmed(row + AuthorTex(cells.substr(from)));
        // A row the writers numbered (2, then its number) shows it as a tag.
        if (rest[0] == "2" && !rest[1].empty()) row += " \\tag{" + std::string(rest[1]) + "}";
        if (!rest[2].empty()) row += " \\label{" + std::string(rest[2]) + "}";
        rows.push_back(row);
        spaces.emplace_back(rest[3]);  // the space after the row's break, \\[2pt]
        at = p;
    }
    if (rows.empty()) rows.push_back(Trimmed(AuthorTex(body)));
    if (!label.empty()) rows.front() += " \\label{" + std::string(label) + "}";
    // One row without an alignment point is a display of its own; rows
    // (or a row that aligns) an align* environment.
    if (rows.size() == 1 && !AlignsAtTopLevel(rows.front())) return "\\[ " + rows.front() + " \\]";
    std::string out = "\\begin{align*} ";
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? " \\\\" + spaces[i - 1] + " " : "") + rows[i];
    return out + " \\end{align*}";
}

// A counted block at text[at] ("{N}{" and N bytes, then "}": verbatim text
// and comments may hold unbalanced braces): its bytes, and at just after it.
bool CountedBlock(std::string_view text, std::size_t& at, std::string_view& body)
{
    if (at >= text.size() || text[at] != '{') return false;
    const std::size_t close = text.find('}', at);
    if (close == std::string_view::npos || close == at + 1 || close + 1 >= text.size() || text[close + 1] != '{') return false;
    std::size_t count = 0;
    for (std::size_t i = at + 1; i < close; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        count = count * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    const std::size_t from = close + 2;
    if (from + count < text.size() && text[from + count] == '}') {
        body = text.substr(from, count);
        at = from + count + 1;
        return true;
    }
    // A count the text no longer fits (a writer's preparation changed the
    // text inside): the group, when its braces pair.
    const std::size_t end = GroupEnd(text, close + 1);
    if (end == std::string_view::npos) return false;
    body = text.substr(from, end - from - 1);
    at = end;
    return true;
}

// \verb with a delimiter its text does not hold.
std::string Verb(std::string_view text, bool starred)
{
    for (const char delimiter : std::string_view("|!+=/:;\"'@#~-.,_")) {
        if (text.find(delimiter) == std::string_view::npos)
            return std::string(starred ? "\\verb*" : "\\verb") + delimiter + std::string(text) + delimiter;
    }
    return "\\texttt{" + std::string(text) + "}";
}

// A list item's marks (\QIT{\QLN\QLS{label}}, one a level) as the \item
// the author wrote: the last mark's label is the item's own.
std::string Item(std::string_view marks)
{
    std::string label;
    for (std::size_t at = marks.find("\\QL"); at != std::string_view::npos; at = marks.find("\\QL", at + 3)) {
        std::size_t open = at + 3;
        while (open < marks.size() && std::isalpha(static_cast<unsigned char>(marks[open]))) ++open;
        const std::size_t end = GroupEnd(marks, open);
        label = end == std::string_view::npos ? std::string() : std::string(marks.substr(open + 1, end - open - 2));
    }
    label = Trimmed(AuthorTex(label));
    return label.empty() ? "\\item " : "\\item[" + label + "] ";
}

// A matrix or table of the editor's markup at text[at] (after \MATRIX or
// \TABLE: an optional [kind], {columns,rows}{alignment}, \VR{..,..,align,..}..
// a column, \HR{rules}, then the cells \CELL{..} row by row) as an array
// or a tabular (environment); false, at unchanged, when it is not whole.
bool MatrixTex(std::string_view text, std::size_t& at, std::string_view environment, std::string& tex)
{
    std::size_t i = at;
    if (i < text.size() && text[i] == '[') {
        i = text.find(']', i);
        if (i == std::string_view::npos) return false;
        ++i;
    }
    std::vector<std::string_view> head;
    if (!Arguments(text, i, 2, head)) return false;
    const std::size_t comma = head[0].find(',');
    if (comma == std::string_view::npos) return false;
    const int columns = std::atoi(std::string(head[0].substr(0, comma)).c_str());
    const int rows = std::atoi(std::string(head[0].substr(comma + 1)).c_str());
    if (columns <= 0 || rows <= 0) return false;
    std::string aligns;
    std::vector<std::string_view> group;
    auto skipBlanks = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    skipBlanks();
    if (text.substr(i, 3) == "\\VR") {
        i += 3;
        while (i < text.size() && text[i] == '{' && Arguments(text, i, 1, group)) {
            // The third field of a column's entry is its alignment.
            std::string_view field = group[0];
            for (int n = 0; n < 2 && field.find(',') != std::string_view::npos; ++n) field.remove_prefix(field.find(',') + 1);
            const std::string align = Trimmed(std::string(field.substr(0, field.find(','))));
            if (static_cast<int>(aligns.size()) < columns) aligns += align.empty() ? "c" : align;
        }
    }
    skipBlanks();
    if (text.substr(i, 3) == "\\HR") {
        i += 3;
        if (!Arguments(text, i, 1, group)) return false;
    }
    // The cells row by row; a cell's attributes ([span,...]) may join
    // columns, so a row holds fewer cells.
    std::string body;
    int row = 0, column = 0;
    while (row < rows) {
        skipBlanks();
        if (text.substr(i, 5) != "\\CELL") return false;
        i += 5;
        int span = 1;
        if (i < text.size() && text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string_view::npos) return false;
            span = std::max(1, std::atoi(std::string(text.substr(i + 1, close - i - 1)).c_str()));
            i = close + 1;
        }
        if (!Arguments(text, i, 1, group)) return false;
        if (column > 0) body += " & ";
        const std::string cell = Trimmed(AuthorTex(group[0]));
        body += span > 1 ? "\\multicolumn{" + std::to_string(span) + "}{c}{" + cell + "}" : cell;
        column += span;
        if (column >= columns && ++row < rows) {
            body += " \\\\ ";
            column = 0;
        }
    }
    while (static_cast<int>(aligns.size()) < columns) aligns += 'c';
    tex = "\\begin{" + std::string(environment) + "}{" + aligns + "} " + body + " \\end{" + std::string(environment) + "}";
    at = i;
    return true;
}

// The paragraphs a frame or a note holds (\PARA{header text} each) as
// their author writes them, a blank line between.
std::string ParagraphsTex(std::string_view body, Equations equations)
{
    std::string contents;
    std::vector<std::string_view> args;
    for (std::size_t at = body.find("\\PARA"); at != std::string_view::npos; at = body.find("\\PARA", at)) {
        std::size_t open = at + 5;
        if (!Arguments(body, open, 1, args)) break;
        std::string_view paragraph = args[0];
        // The token's header: its length in three digits, then "<p ...>".
        if (paragraph.size() >= 3 && std::isdigit(static_cast<unsigned char>(paragraph[0]))) {
            const std::size_t close = paragraph.find('>');
            paragraph.remove_prefix(close == std::string_view::npos ? 0 : close + 1);
        }
        if (!contents.empty()) contents += "\n\n";
        contents += Trimmed(AuthorTex(paragraph, equations));
        at = open;
    }
    return contents;
}

// A note of the editor's markup, \FOOTNOTE[n]{kind}{paragraphs}, as its
// author writes it: a footnote, or (kind "m") the mark of one alone. at is
// past the name, and moves past the note.
bool FootnoteTex(std::string_view text, std::size_t& at, Equations equations, std::string& out)
{
    std::size_t i = at;
    std::string number;
    if (i < text.size() && text[i] == '[') {
        const std::size_t close = text.find(']', i);
        if (close == std::string_view::npos) return false;
        number = std::string(text.substr(i, close + 1 - i));
        i = close + 1;
    }
    std::vector<std::string_view> args;
    if (!Arguments(text, i, 2, args)) return false;
    out = args[0] == "m" ? "\\footnotemark" + number : "\\footnote" + number + "{" + ParagraphsTex(args[1], equations) + "}";
    at = i;
    return true;
}

// A link or link target of the editor's markup as the hyperref command its
// author wrote: \HREFTOLABEL{label}{text} is \hyperref[label]{text},
// \HYPERLINK{name}{text} \hyperlink, \HYPERTARGET{name}{text} and
// \HYPERDEF{category}{name}{text} the targets, \HREF{address}{anchor}{text}
// \href (the anchor after "#"), \HYPERREF{address}{category}{name}{text}
// and the editor's own \ZKSHYPERREF{text}{list}{list}{address}{anchor}
// \hyperref with four arguments. The link's text is the editor's markup
// too. at is past the name, and moves past the link; false when the
// name is no link or its arguments are not whole.
bool LinkTex(std::string_view name, std::string_view text, std::size_t& at, Equations equations, std::string& out)
{
    struct Form {
        std::string_view name;
        int arguments;
    };
    static constexpr Form kForms[] = {{"HREFTOLABEL", 2}, {"HYPERLINK", 2}, {"HYPERTARGET", 2}, {"HYPERDEF", 3},
                                      {"HREF", 3},        {"HYPERREF", 4},  {"ZKSHYPERREF", 5}};
    const auto form = std::find_if(std::begin(kForms), std::end(kForms), [&](const Form& f) { return f.name == name; });
    if (form == std::end(kForms)) return false;
    std::size_t i = at;
    std::vector<std::string_view> args;
    if (!Arguments(text, i, form->arguments, args)) return false;
    auto linkText = [&](std::string_view body) { return "{" + AuthorTex(body, equations) + "}"; };
    auto address = [](std::string_view where, std::string_view anchor) {
        return std::string(where) + (anchor.empty() ? std::string() : "\\#" + std::string(anchor));
    };
    if (name == "HREFTOLABEL") {
        out = "\\hyperref[" + std::string(args[0]) + "]" + linkText(args[1]);
    } else if (name == "HYPERLINK" || name == "HYPERTARGET") {
        out = std::string(name == "HYPERLINK" ? "\\hyperlink{" : "\\hypertarget{") + std::string(args[0]) + "}" + linkText(args[1]);
    } else if (name == "HYPERDEF") {
        out = "\\hyperdef{" + std::string(args[0]) + "}{" + std::string(args[1]) + "}" + linkText(args[2]);
    } else if (name == "HREF") {
        out = "\\href{" + address(args[0], args[1]) + "}" + linkText(args[2]);
    } else if (name == "HYPERREF") {
        out = "\\hyperref{" + std::string(args[0]) + "}{" + std::string(args[1]) + "}{" + std::string(args[2]) + "}" + linkText(args[3]);
    } else {
        out = "\\hyperref" + linkText(args[0]) + linkText(args[1]) + linkText(args[2]) + "{" + address(args[3], args[4]) + "}";
    }
    at = i;
    return true;
}

// A frame of the editor's markup, \FRAME{placement}{width}{height}{depth}
// {caption}{label}{name}{contents}, as its author writes it: a float
// (placement "f") is a figure or, with "T", a table environment with its
// caption (\Qct above the contents, \Qcb below) and label; the contents
// are its paragraphs (\PARA{header text}) or its picture
// (\includegraphics of the file its \special names).
std::string FrameTex(const std::vector<std::string_view>& frame, Equations equations)
{
    const std::string_view placement = frame[0];
    std::vector<std::string_view> args;
    auto marked = [&](std::string_view text, std::string_view mark) -> std::string {
        const std::size_t at = text.find(mark);
        if (at == std::string_view::npos) return {};
        std::size_t open = at + mark.size();
        return Arguments(text, open, 1, args) ? AuthorTex(args[0], equations) : std::string();
    };
    const std::string_view body = frame[7];
    std::string contents = ParagraphsTex(body, equations);
    if (const std::size_t special = body.find("\\special"); contents.empty() && special != std::string_view::npos) {
        const std::size_t name = body.find("filename", special);
        const std::size_t open = name == std::string_view::npos ? name : body.find('\'', name);
        const std::size_t close = open == std::string_view::npos ? open : body.find('\'', open + 1);
        if (close != std::string_view::npos) contents = "\\includegraphics{" + std::string(body.substr(open + 1, close - open - 1)) + "}";
    }
    if (placement.find('f') == std::string_view::npos) return contents;
    const std::string environment = placement.find('T') != std::string_view::npos ? "table" : "figure";
    std::string where;
    for (const char c : std::string_view("htbp"))
        if (placement.find(c) != std::string_view::npos) where += c;
    std::string out = "\\begin{" + environment + "}" + (where.empty() ? std::string() : "[" + where + "]") + "\n";
    const std::string top = marked(frame[4], "\\Qct"), bottom = marked(frame[4], "\\Qcb");
    const std::string label = !marked(frame[5], "\\Qlt").empty() ? marked(frame[5], "\\Qlt") : marked(frame[5], "\\Qlb");
    if (!top.empty()) out += "\\caption{" + top + "}\n";
    out += contents + "\n";
    if (!bottom.empty()) out += "\\caption{" + bottom + "}\n";
    if (!label.empty()) out += "\\label{" + label + "}\n";
    return out + "\\end{" + environment + "}";
}

}  // namespace

std::string AuthorTex(std::string_view formula, Equations equations)
{
    std::string out;
    std::vector<std::string_view> args;
    std::string_view block;
    std::string matrix, note;
    for (std::size_t i = 0; i < formula.size();) {
        if (formula[i] != '\\') {
            out += formula[i++];
            continue;
        }
        std::size_t end = i + 1;
        while (end < formula.size() && std::isalpha(static_cast<unsigned char>(formula[end]))) ++end;
        const std::string_view name = formula.substr(i + 1, end - i - 1);
        std::size_t at = end;
        const bool kept = equations == Equations::kKept;
        if (!kept && (name == "QTR") && Arguments(formula, at, 2, args) && StyleTakesItsText(args[0])) {
            // A style of a command whose text is its argument (\mathsf{End}):
            // {\mathsf End} would set only its first letter so.
            out += "\\" + std::string(args[0]) + "{" + AuthorTex(args[1], equations) + "}";
        } else if (!kept && (name == "QTO" || name == "QTR") && Arguments(formula, at, 2, args)) {
            // \QTR{name}{text} is {\name text}, as the macro package defines it.
            // \QTR{group}{text} is a plain group.
            const std::string style = args[0] == "group" ? std::string() : "\\" + std::string(args[0]) + " ";
            out += name == "QTR" ? "{" + style + AuthorTex(args[1], equations) + "}" : AuthorTex(args[1], equations);
        } else if (!kept && (name == "Sb" || name == "Sp") && Arguments(formula, at, 1, args)) {
            // Stacked limits, one \CELL a line: \substack under or over.
            std::string lines;
            std::vector<std::string_view> cell;
            for (std::size_t c = 0; (c = args[0].find("\\CELL{", c)) != std::string_view::npos;) {
                std::size_t q = c + 5;
                if (!Arguments(args[0], q, 1, cell)) break;
                lines += (lines.empty() ? "" : " \\\\ ") + Trimmed(AuthorTex(cell[0], equations));
                c = q;
            }
            out += std::string(name == "Sb" ? "_" : "^") + "{\\substack{" + lines + "}}";
        } else if (!kept && (name == "QTv" || name == "QTvs" || name == "QCOM") && CountedBlock(formula, at, block)) {
            // Verbatim text as \verb; a comment, or code the reader kept
            // as it stands, as written.
            out += name == "QCOM" ? std::string(block) : Verb(block, name == "QTvs");
        } else if (!kept && name == "QIT" && Arguments(formula, at, 1, args)) {
            out += Item(args[0]);
        } else if (!kept && (name == "QTO" || name == "QTR") && Arguments(formula, at = end, 1, args) && at < formula.size() &&
                   formula[at] == '{') {
            // Its text does not close here (a style that runs on past the
            // paragraph): the opening as the author wrote it, then the text.
            out += name != "QTR"                ? std::string()
                   : args[0] == "group"         ? "{"
                   : StyleTakesItsText(args[0]) ? "\\" + std::string(args[0]) + "{"
                                                : "{\\" + std::string(args[0]) + " ";
            ++at;
        } else if (!kept && (name == "MATRIX" || name == "TABLE") &&
                   MatrixTex(formula, at, name == "MATRIX" ? "array" : "tabular", matrix)) {
            out += matrix;
        } else if (!kept && name == "QTSN" && Arguments(formula, at, 2, args)) {
            // A reference of the editor's markup (\QTSN{ref}{key}).
            out += "\\" + std::string(args[0]) + "{" + std::string(args[1]) + "}";
        } else if (!kept && (name == "func" || name == "limfunc") && Arguments(formula, at, 1, args)) {
            // The editor's operator name (the reader's form of
            // \operatorname, starred with limits); its macro package is no
            // file of the author's.
            out += std::string(name == "func" ? "\\operatorname{" : "\\operatorname*{") + AuthorTex(args[0], equations) + "}";
        } else if (name == "QEXP" && Arguments(formula, at, 1, args)) {
            out += AuthorTex(args[0], equations);
        } else if ((name == "QOB" || name == "QCB") && formula.substr(end, 2) == "{}") {
            // A brace of kept text that pairs with nothing, as written.
            out += name == "QOB" ? '{' : '}';
            at = end + 2;
        } else if (name == "QCITE" && !kept && Arguments(formula, at, 3, args)) {
            // A citation of the editor's markup (\QCITE{command}{note}{keys}).
            out += "\\" + std::string(args[0]) + (args[1].empty() ? std::string() : "[" + AuthorTex(args[1], equations) + "]") + "{" +
                   std::string(args[2]) + "}";
        } else if (!kept && LinkTex(name, formula, at, equations, note)) {
            out += note;
        } else if (name == "FOOTNOTE" && !kept && FootnoteTex(formula, at, equations, note)) {
            out += note;
        } else if (name == "FRAME" && !kept && Arguments(formula, at, 8, args)) {
            out += FrameTex(args, equations);
        } else if (name == "EQN" && !kept && Arguments(formula, at, 5, args)) {
            out += Display(args[4], args[2]);
        } else {
            // Any other command, or a control symbol (\{, \\) whole.
            at = end == i + 1 ? std::min(i + 2, formula.size()) : end;
            out.append(formula.substr(i, at - i));
        }
        i = at;
    }
    return out;
}

bool CloseOpenGroups(std::string& text)
{
    // Each open group, and whether it is the text of a style or kept
    // command (\QTR{name}{, \QTO{name}{): only those run on.
    std::vector<bool> open;
    std::vector<std::size_t> styleTexts;
    std::string_view block;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            std::size_t end = i + 1;
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
            const std::string_view name = std::string_view(text).substr(i + 1, end - i - 1);
            std::size_t at = end;
            if ((name == "QTv" || name == "QTvs" || name == "QCOM") && CountedBlock(text, at, block)) {
                i = at - 1;
                continue;
            }
            if (name == "QTR" || name == "QTO") {
                const std::size_t nameEnd = GroupEnd(text, end);
                if (nameEnd != std::string_view::npos && nameEnd < text.size() && text[nameEnd] == '{') styleTexts.push_back(nameEnd);
            }
            i = end == i + 1 ? i + 1 : end - 1;
        } else if (text[i] == '{') {
            open.push_back(std::find(styleTexts.begin(), styleTexts.end(), i) != styleTexts.end());
        } else if (text[i] == '}') {
            if (open.empty()) return false;
            open.pop_back();
        }
    }
    if (open.empty() || std::find(open.begin(), open.end(), false) != open.end()) return false;
    text.append(open.size(), '}');
    return true;
}

const std::vector<std::string_view>& InternalMarkupCommands()
{
    static const std::vector<std::string_view> kNames = {
        // formulas and their rows and cells
        "EQN", "RD", "CELL", "RDSKIP", "MALIGN", "MULTICELL", "MATRIX",
        // kept commands, verbatim text, comment blocks and the export's own marks
        "QTO", "QTR", "QTv", "QTvs", "QTV", "QTVs", "QTSN", "QCOM", "QEXP", "QIT", "QLWaside",
        // a brace of kept text that pairs with nothing
        "QOB", "QCB",
        // citations, child documents, buttons and notes
        "QCITE", "QNOCITE", "QBIBTEX", "QSubDoc", "TeXButton", "HTMLButton", "CustomNote", "QQfnmark", "QQfntext", "QQQ",
        // frames, tables and links
        "FRAME", "TABLE", "HYPERLINK", "HYPERDEF", "HYPERREF", "HYPERTARGET", "HREFTOLABEL", "ZKSHYPERREF"};
    return kNames;
}

bool IsInternalMarkupCommand(std::string_view name)
{
    const std::vector<std::string_view>& names = InternalMarkupCommands();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace filtercore
