#include "TexPictures.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/proc/Process.h"

namespace webemit {

namespace {

namespace fs = std::filesystem;

// Pixels per inch of the pictures: a formula of a 10-point document comes
// out about as large as the page's text beside it.
constexpr double kPictureDpi = 120;
// The blank TeX leaves around the formula's box, in points.
constexpr double kBorderPt = 1;
// A formula that takes TeX longer than this is not waited for.
constexpr int kTexTimeLimitMs = 60000;
constexpr int kToolTimeLimitMs = 20000;

constexpr std::string_view kStartMark = "lwformula-start";
constexpr std::string_view kBoxMark = "lwformula-box ";

// Runs a program to its end (or its time limit); what it wrote to its
// standard error into errors when asked. True when it ended with code 0.
bool Run(const std::vector<std::string>& argv, const std::string& folder, const std::vector<std::pair<std::string, std::string>>& env,
         int limitMs, std::string* errors = nullptr)
{
    lw::proc::StartOptions options;
    options.argv = argv;
    options.workingDir = folder;
    options.setEnv = env;
    options.pipeStderr = errors != nullptr;
    auto process = lw::proc::Process::Start(options);
    if (!process) return false;
    int waited = 0;
    while (true) {
        if (errors) process->ReadStderr(*errors, 50);
        if (process->Wait(errors ? 0 : 50)) break;
        waited += 50;
        if (waited > limitMs) {
            process->Stop(500);
            return false;
        }
    }
    if (errors)
        while (process->ReadStderr(*errors, 50)) {}
    return process->Status().exited && process->Status().code == 0;
}

bool ReadWhole(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// A length as TeX prints it ("6.83331pt"), in points; 0 when it is none.
double Points(std::string_view text)
{
    const std::string number(text.substr(0, text.find("pt")));
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    return end && end != number.c_str() ? value : 0;
}

// The size a PNG file's header gives.
bool PngSize(const std::string& path, int& width, int& height)
{
    std::string bytes;
    if (!ReadWhole(path, bytes) || bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    auto word = [&bytes](std::size_t at) {
        return static_cast<int>((static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                                (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]));
    };
    width = word(16);
    height = word(20);
    return width > 0 && height > 0;
}

}  // namespace

TexFormulaPictures::TexFormulaPictures(Head head, std::string pagePath) : head_(std::move(head)), pagePath_(std::move(pagePath))
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "lw_texformulas_XXXXXX").string();
    if (!error && ::mkdtemp(pattern.data())) folder_ = pattern;
}

TexFormulaPictures::~TexFormulaPictures()
{
    std::error_code error;
    if (!folder_.empty()) fs::remove_all(folder_, error);
}

void TexFormulaPictures::AddBodyDefinition(std::string_view definition) { definitions_.emplace_back(definition); }

std::string TexFormulaPictures::SnippetDocument(const std::string& formula, bool display) const
{
    std::string doc = head_.classLine + "\n" + head_.packageLines + "\n" + head_.preamble + "\n";
    // Only the formula's box makes a page, cut to its size.
    doc += "\\makeatletter\\@ifpackageloaded{preview}{}{\\usepackage[active,tightpage]{preview}}\\makeatother\n";
    doc += "\\setlength\\PreviewBorder{" + std::to_string(static_cast<int>(kBorderPt)) + "pt}\n";
    // The editor numbers a display with \tag, which LaTeX itself lacks
    // (amsmath gives it): without amsmath the number is set after the
    // formula.
    doc += "\\makeatletter\\providecommand\\tag{\\@ifstar\\lw@tagas\\lw@tag}\\def\\lw@tag#1{\\qquad\\hbox{(#1)}}"
           "\\def\\lw@tagas#1{\\qquad\\hbox{#1}}\\makeatother\n";
    doc += "\\newsavebox\\lwFormulaBox\n\\begin{document}\n";
    for (const std::string& definition : definitions_) doc += definition + "\n";
    doc += "\\typeout{" + std::string(kStartMark) + "}\n";
    // The box is filled as the text is read (no macro argument), so a
    // short verb inside the formula still reads its characters.
    doc += "\\begin{lrbox}{\\lwFormulaBox}%\n";
    if (display) doc += "\\begin{minipage}{\\linewidth}\n" + formula + "\n\\end{minipage}%\n";
    else doc += formula + "%\n";
    doc += "\\end{lrbox}%\n";
    doc += "\\typeout{" + std::string(kBoxMark) + "\\the\\ht\\lwFormulaBox\\space\\the\\dp\\lwFormulaBox}%\n";
    doc += "\\begin{preview}\\usebox{\\lwFormulaBox}\\end{preview}\n\\end{document}\n";
    return doc;
}

bool TexFormulaPictures::Typeset(const std::string& formula, bool display, std::string& log)
{
    const std::string source = folder_ + "/formula.tex";
    {
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out << SnippetDocument(formula, display);
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::string texInputs = head_.documentFolder.empty() ? std::string(".:") : ".:" + head_.documentFolder + ":";
    if (const char* inherited = std::getenv("TEXINPUTS"); inherited && *inherited) texInputs += inherited;
    const std::vector<std::pair<std::string, std::string>> env = {{"TEXINPUTS", texInputs}};
    // The document's head is read once: TeX keeps it as a format of its
    // own (mylatexformat dumps what precedes \begin{document}), and each
    // formula after the first starts from it. A head TeX cannot keep so is
    // read again for every formula.
    if (!formatTried_) {
        formatTried_ = true;
        formatMade_ = Run({"pdflatex", "-ini", "-interaction=batchmode", "-no-shell-escape", "-jobname=lwhead", "&pdflatex",
                           "mylatexformat.ltx", "formula.tex"},
                          folder_, env, kTexTimeLimitMs) &&
                      fs::file_size(folder_ + "/lwhead.fmt", error) > 0 && !error;
    }
    for (const bool withFormat : {true, false}) {
        if (withFormat && !formatMade_) continue;
        fs::remove(folder_ + "/formula.pdf", error);
        std::vector<std::string> argv = {"pdflatex", "-interaction=batchmode", "-no-shell-escape"};
        if (withFormat) argv.emplace_back("&lwhead");
        argv.emplace_back("formula.tex");
        Run(argv, folder_, env, kTexTimeLimitMs);
        if (!ReadWhole(folder_ + "/formula.log", log)) return false;
        // TeX reached the formula: what it made of it is the formula's.
        if (log.find(std::string(kStartMark) + "\n") != std::string::npos) return true;
        // Something of the head the format could not keep: every formula
        // reads the head again.
        formatMade_ = false;
    }
    return true;
}

bool TexFormulaPictures::Render(bool display, double boxHeight, double boxDepth, const std::string& target, PictureInfo& info)
{
    const std::string pdf = folder_ + "/formula.pdf";
    const std::string dpi = std::to_string(static_cast<int>(kPictureDpi));
    std::vector<std::string> argv = {"pdftoppm", "-r", dpi, "-png", "-singlefile"};
    if (display) {
        // A display is set across the line: the picture is cut to its ink.
        std::string errors;
        Run({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", pdf}, folder_, {}, kToolTimeLimitMs, &errors);
        const std::size_t at = errors.find("%%HiResBoundingBox:");
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (at != std::string::npos && std::sscanf(errors.c_str() + at + 19, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4 && x1 > x0 &&
            y1 > y0) {
            const double pageHeight = (boxHeight + boxDepth + 2 * kBorderPt) * 72 / 72.27;
            const double scale = kPictureDpi / 72;
            const auto pixels = [](double v) { return std::to_string(std::max(0, static_cast<int>(std::floor(v)))); };
            argv.insert(argv.end(), {"-x", pixels(x0 * scale - 2), "-y", pixels((pageHeight - y1) * scale - 2), "-W",
                                     pixels((x1 - x0) * scale + 5), "-H", pixels((y1 - y0) * scale + 5)});
        }
    }
    // Written whole beside the page under a name of its own, then renamed.
    const std::string partial = target + ".part";
    argv.insert(argv.end(), {pdf, partial});
    std::error_code error;
    if (!Run(argv, folder_, {}, kToolTimeLimitMs) || !PngSize(partial + ".png", info.width, info.height)) {
        fs::remove(partial + ".png", error);
        return false;
    }
    fs::rename(partial + ".png", target, error);
    if (error) {
        fs::remove(partial + ".png", error);
        return false;
    }
    info.extension = ".png";
    info.scaleX = info.scaleY = 100;
    const double total = boxHeight + boxDepth + 2 * kBorderPt;
    info.depth = display || total <= 0 ? 0 : (boxDepth + kBorderPt) / total;
    return true;
}

std::string TexFormulaPictures::Make(const std::string& formula, bool display, int number, PictureInfo& info)
{
    if (folder_.empty() || texMissing_ || formula.empty()) return std::string();
    const auto key = std::make_pair(std::string(display ? "D" : "I") + formula, definitions_.size());
    if (const auto known = made_.find(key); known != made_.end()) {
        info = known->second.second;
        return known->second.first;
    }
    std::string& path = made_[key].first;
    if (lw::proc::FindProgram("pdflatex").empty() || lw::proc::FindProgram("pdftoppm").empty()) {
        texMissing_ = true;
        return std::string();
    }
    std::string log;
    if (!Typeset(formula, display, log)) return std::string();
    // TeX's complaints about the document's head or definitions do not
    // concern the formula; one about the formula means the picture would
    // not show what the author wrote.
    const std::size_t start = log.find(std::string(kStartMark) + "\n");
    const std::size_t box = log.find(kBoxMark, start == std::string::npos ? 0 : start);
    if (start == std::string::npos || box == std::string::npos) return std::string();
    if (log.find("\n!", start) < box) return std::string();
    const std::size_t lineEnd = log.find('\n', box);
    std::istringstream sizes(log.substr(box + kBoxMark.size(), lineEnd - box - kBoxMark.size()));
    std::string heightText, depthText;
    sizes >> heightText >> depthText;
    const double height = Points(heightText), depth = Points(depthText);
    if (height + depth <= 0) return std::string();
    const std::size_t slash = pagePath_.rfind('/');
    const std::size_t dot = pagePath_.rfind('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? pagePath_.substr(0, dot) : pagePath_;
    const std::string target = stem + "__" + std::to_string(number) + ".png";
    PictureInfo made;
    if (!Render(display, height, depth, target, made)) return std::string();
    made_[key].second = made;
    info = made;
    path = target;
    return path;
}

}  // namespace webemit
