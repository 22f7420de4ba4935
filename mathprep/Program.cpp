#include "mathprep/Program.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "mathprep/engine/Engine.h"
#include "mathprep/mathml/Formulas.h"
#include "mathprep/nodes/Nodes.h"

namespace mathprep {

namespace {

const char kUsage[] = "usage: mathprep [-i<dir>] [-f<format file>] [-h] [-c<inputfilter>] <input file> <output file>\n"
                      "   -h        Print this text.\n"
                      "   -i<dir>   The directory where the mathprep formats and style files are.\n"
                      "   -f<file>  The format file to use.\n"
                      "   -c<multibyte codepage> e.g. -cp932.\n"
                      "             -cutf8: the document is UTF-8 (also said by its inputenc).\n";

// Text files get CR LF line ends, and are written through a temporary file
// and a rename, so that a failed write leaves no half file behind.
bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 40);
    for (char c : text) {
        if (c == '\n') bytes.push_back('\r');
        bytes.push_back(c);
    }
    std::string temp = path + ".tmp~";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool IsUtf8Filter(const std::string& filter)
{
    return filter == "utf8" || filter == "utf-8" || filter == "UTF-8" || filter == "UTF8" || filter == "p65001";
}

std::string NativeName(const std::string& packed)
{
    std::string out = packed;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

void RunOver(InputFileChain& chain, const std::string& filter, const std::string& name)
{
    chain.decoder = MakeDecoder(filter, &chain.file);
    chain.reader = std::make_unique<LineReader>(chain.decoder.get());
    g_input.PushTokenSource(std::make_unique<Tokenizer>(chain.reader.get(), name));
    MainControl();
}

// What is left open at the end of a run is reported; the lists are written
// as they stand.
void ReportOpenGroups()
{
    if (GroupDepth() > 0) Message("\n! (\\end occurred inside a group at level " + std::to_string(GroupDepth()) + ")" + Location());
}

void RunGuarded(InputFileChain& chain, const std::string& filter, const std::string& name)
{
    try {
        RunOver(chain, filter, name);
        EndOpenFormulas();
        ReportOpenGroups();
    } catch (const std::exception& e) {
        std::string what = e.what();
        if (!what.empty()) Message("\n! " + what + "." + Location());
        Message("\n!!! FILTER CRASHED !!! -- will attempt output");
        g_input.Clear();
    }
    FinishFormulas();
}

}  // namespace

int RunMathprep(const std::vector<std::string>& args)
{
    for (const std::string& a : args) {
        if (a.size() >= 2 && (a[0] == '-' || a[0] == '/') && a[1] == 'h') {
            Message(kUsage);
            return 1;
        }
    }
    if (args.size() < 3) {
        Message("\nMissing argument");
        return 1;
    }
    ResetEngine();
    if (!RecordWorkingFolder()) return 0;

    std::string format = "zkslatex.tex";
    std::string filter = "latin1";
    std::string inputPath;
    for (const std::string& a : args) {
        if (a.size() >= 3 && a[0] == '-' && a[1] == 'i') {
            // Several -i options append their folders one after another.
            static std::string built;
            built += a.substr(2);
            setenv("ZKSTEXINPUT", built.c_str(), 1);
        } else if (a.size() >= 3 && a[0] == '-' && a[1] == 'f') {
            format = a.substr(2);
        } else if (a.size() >= 3 && a[0] == '-' && a[1] == 'c') {
            filter = a.substr(2);
        }
    }
    const std::string& inputArg = args[args.size() - 2];
    const std::string& outputArg = args[args.size() - 1];

    // The format file. A table overflow here ends the run: without its
    // format the document cannot be read as meant.
    auto formatChain = std::make_unique<InputFileChain>();
    FileName formatName(format);
    if (!formatChain->file.OpenInputOnSearchPath(formatName)) {
        Message("\nFailed to open format file: " + format);
        return 1;
    }
    try {
        RunOver(*formatChain, "latin1", formatName.FullText());
    } catch (const std::exception& e) {
        Message("\n! " + std::string(e.what()) + "." + Location() + "\nFailed to read format file: " + format);
        return 1;
    }

    // The document.
    auto inputChain = std::make_unique<InputFileChain>();
    std::string definitions;
    std::string definitionsPath;
    g_run.inputName = inputArg;
    FileName inputName(inputArg);
    inputChain->file.OpenInputOnSearchPath(inputName);
    std::string area = inputName.Area();
    definitionsPath = NativeName(area + (area.empty() ? "" : "\\") + inputName.Name() + "-defs.tex");
    g_run.referenceName = inputName.Name() + "-defs.tex";
    g_run.definitions = &definitions;
    g_run.referenced = false;
    // A code-page option for UTF-8 reads the bytes as they are (so the
    // output keeps them) and hands formulas to the converter as UTF-8.
    if (IsUtf8Filter(filter)) g_params.utf8 = 1;
    g_run.readingDocument = true;
    RunGuarded(*inputChain, filter, inputName.FullText());

    // A file that cannot be written is a failed run: the caller must not
    // take an old or missing output for this document's.
    if (!WriteTextFile(definitionsPath, definitions)) {
        Message("\nFailed to write the definitions file: " + definitionsPath);
        return 1;
    }
    std::string out;
    WriteDocument(&out);
    if (!WriteTextFile(outputArg, out)) {
        Message("\nFailed to write the output file: " + outputArg);
        return 1;
    }
    return 0;
}

std::string RunOnTexts(const std::string& format, const std::string& document, std::string* definitions, const std::string& inputName)
{
    ResetEngine();
    auto formatChain = std::make_unique<InputFileChain>();
    formatChain->file.OpenMemory("format.tex", format);
    RunGuarded(*formatChain, "latin1", "format.tex");
    auto inputChain = std::make_unique<InputFileChain>();
    inputChain->file.OpenMemory(inputName, document);
    g_run.inputName = inputName;
    FileName name(inputName);
    g_run.referenceName = name.Name() + "-defs.tex";
    g_run.definitions = definitions;
    g_run.readingDocument = true;
    RunGuarded(*inputChain, "latin1", inputName);
    std::string out;
    WriteDocument(&out);
    return out;
}

}  // namespace mathprep
