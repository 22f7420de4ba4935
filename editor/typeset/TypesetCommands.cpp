/*
 * Turns the open LaTeX document into DVI or PDF output and then views, prints or copies the
 * result. Compile, Preview and Print each fill a TypesetJob and hand it to TypesetAndLaunch. That
 * calls PrepareTypeset to decide whether TeX reads the source itself, a freshly written copy, or
 * nothing because the output is current; it then runs the formatter through RunToolPasses and
 * starts the viewer or print driver. Programs and command lines come from numbered settings, where
 * set picks one of two groups of keys, and FactoryPassSettings supplies built-in values for
 * settings that were not stored.
 */
#include "TypesetCommands.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AppAlerts.h"
#include "AsciiText.h"
#include "TexLog.h"
#include "TypesetPassList.h"
#include "TypesetStrings.h"
#include "platform/codepage/CodePage.h"
#include "platform/proc/Process.h"

namespace lw::typeset {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) { return asciitext::Lowered(std::move(text)); }

std::string WithExtension(const std::string& path, const std::string& extension)
{
    // Swaps the last extension alone: "a.b.tex" with ".log" gives "a.b.log". A missing dot is
    // added, so "log" would give the same.
    return fs::path(path).replace_extension(extension).string();
}

std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

bool Exists(const std::string& path)
{
    std::error_code e;
    return !path.empty() && fs::exists(path, e);
}

bool RemoveFile(const std::string& path)
{
    // Removing a missing file sets no error, so true means that nothing of that name is in the
    // way, not that something was deleted.
    std::error_code e;
    fs::remove(path, e);
    return !e;
}

// A file that exists is writable and takes a new time stamp (nothing holds
// it); a missing file passes.
bool TakesNewTime(const std::string& path)
{
    if (!Exists(path)) return true;
    if (::access(path.c_str(), W_OK) != 0) return false;
    std::error_code e;
    // This is a real change: the file leaves with the current time. Any comparison of file times
    // has to come before this call.
    fs::last_write_time(path, fs::file_time_type::clock::now(), e);
    return !e;
}

bool IsFolderWritable(const std::string& folder)
{
    // Creating a file tests more than the mode bits: a read-only mount or a missing folder fails
    // here as well.
    const std::string probe = (fs::path(folder) / ".lw_write_probe").string();
    std::ofstream out(probe, std::ios::binary);
    if (!out) return false;
    out.close();
    RemoveFile(probe);
    return true;
}

// TeX reads a path only when it ends in ".tex" and holds nothing but
// letters, digits, "-", "." and folder separators.
bool UsableByTex(const std::string& path)
{
    if (path.size() < 4 || Lower(path.substr(path.size() - 4)) != ".tex") return false;
    for (char c : path) {
        // isalnum is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        const unsigned char u = static_cast<unsigned char>(c);
        // An underscore or a space anywhere in the path, folders included, is enough to fail:
        // "/home/a/my_doc.tex" is refused.
        if (!std::isalnum(u) && c != '-' && c != '.' && c != '/') return false;
    }
    return path.find("/../") == std::string::npos;
}

// The name TeX's job takes: the document's own base name where TeX can use
// it, else the temporary name.
std::string JobNameFor(const std::string& source, const std::string& fallback)
{
    const std::string stem = fs::path(source).stem().string();
    // The added ".tex" lets UsableByTex judge a bare stem: "report-2" is kept, while "my report"
    // gives the fallback because of its space.
    return !stem.empty() && UsableByTex(stem + ".tex") ? stem : fallback;
}

// The pieces of a "|"-terminated extension list.
std::vector<std::string> ExtensionList(unsigned id)
{
    const std::string text = UiText(id);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // With ".toc|.lof|" the first bar is at 4, which gives ".toc"; start moves to 5 and the bar at
    // 9 gives ".lof"; start is then 10, the size, and the loop ends. A last piece without its bar
    // is taken too.
    while (start < text.size()) {
        const std::size_t bar = text.find('|', start + 1);
        const std::size_t end = bar == std::string::npos ? text.size() : bar;
        if (end > start && text[start] != '|') pieces.push_back(text.substr(start, end - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return pieces;
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::error_code e;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, e);
    return !e;
}

int ParseInt(const std::string& text, int fallback)
{
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Text after the number is ignored, so "12abc" gives 12; the fallback is for text that does
    // not start with a number.
    return end == text.c_str() ? fallback : static_cast<int>(v);
}

}  // namespace

TypesetCommands::TypesetCommands(TypesetDocument& document, TypesetHost host) : document_(document), host_(std::move(host))
{
    // With a default in place, TypesetAndLaunch can call host_.launch without testing it. The
    // result is an error number, 0 for success.
    if (!host_.launch)
        host_.launch = [](const std::vector<std::string>& argv, const std::string& folder) { return proc::Launch(argv, folder); };
}

std::string TypesetCommands::Setting(int section, int key, int instance)
{
    std::string out;
    // Cleared on failure so that callers can treat an empty string as "not set", whatever the
    // failed read left in out.
    if (host_.settings == nullptr || !host_.settings->Read(section, key, instance, out)) out.clear();
    return out;
}

int TypesetCommands::IntSetting(int section, int key, int fallback) { return ParseInt(Setting(section, key), fallback); }

// ------------------------------------------------------------ commands

bool TypesetCommands::Compile(bool pdf, int set, const CompileChoice& choice)
{
    TypesetJob job;
    job.windowMode = 0;
    job.flags = JobFlag::kCompile | (pdf ? JobFlag::kPdf : JobFlag::kDvi);
    // At least one pass is run. PrepareTypeset can raise this number once it has written the file
    // and knows its features, but does not lower it.
    job.passCount = static_cast<unsigned>(std::max(1, document_.StoredPassCount()));
    if (choice.bibtex) {
        // The count applies to the formatter runs after the last helper. With BibTeX alone that
        // makes 1 run, BibTeX, 2 runs; with MakeIndex as well it is 1, BibTeX, 1, MakeIndex, 2,
        // unless PrepareTypeset raises the count.
        job.passCount = 2;
        // The " %s" is filled in by TypesetAndLaunch, since the name of the typeset file is not
        // settled before PrepareTypeset has run. Appending it here guarantees that the search for
        // it succeeds.
        job.bibtexCommand = Setting(658, set ? 668 : 661) + " %s";
        job.bibtexWindow = static_cast<unsigned>(IntSetting(658, set ? 671 : 664, 0));
        job.bibtexOptions = static_cast<unsigned>(IntSetting(658, set ? 672 : 665, 1));
    }
    if (choice.makeindex) {
        job.passCount = 2;
        job.makeindexCommand = Setting(673, set ? 677 : 674) + " %s";
        job.makeindexWindow = static_cast<unsigned>(IntSetting(673, set ? 678 : 675, 0));
        job.makeindexOptions = static_cast<unsigned>(IntSetting(673, set ? 679 : 676, 1));
    }
    TypesetResult result;
    return TypesetAndLaunch(job, result, set);
}

bool TypesetCommands::Preview(bool pdf, int set)
{
    // Set 0 reads key 862 for DVI and 863 for PDF, set 1 reads 864 and 865. The value is the
    // instance under which key 867 holds the viewer's definition.
    const int index = ParseInt(Setting(861, 862 + 2 * set + (pdf ? 1 : 0)), 0);
    PrintPreviewPass previewer(kPreviewPass, index);
    previewer.SetSettings(host_.settings);
    previewer.LoadDefinition(Setting(861, 867, index), false);
    TypesetJob job;
    job.windowMode = 1;
    job.flags = JobFlag::kPreview | (pdf ? JobFlag::kPdf : JobFlag::kDvi);
    job.passCount = static_cast<unsigned>(std::max(1, document_.StoredPassCount()));
    // The job holds a plain pointer, so previewer has to outlive the TypesetAndLaunch call below.
    job.launcher = &previewer;
    TypesetResult result;
    return TypesetAndLaunch(job, result, set);
}

bool TypesetCommands::Print(bool pdf, int set)
{
    if (host_.print == nullptr) return false;
    const std::string kind = pdf ? "pdf" : "dvi";
    const int settingKey = 888 + 2 * set + (pdf ? 1 : 0);
    std::string rememberedDevice;
    const int remembered = ParsePrinterSetting(Setting(887, settingKey), rememberedDevice);
    TypesetPassList drivers(kPrintPass, host_.settings);
    drivers.Load();
    TypesetPass* driver = drivers.Find(remembered);
    // The remembered driver may have been removed or may now take the other kind of output; then
    // the first driver of the right kind steps in.
    if (driver == nullptr || driver->OutputKind() != kind) driver = drivers.FirstOfOutputKind(kind);
    if (driver == nullptr) {
        ShowAlert(AlertWarning, TypesetAlert::kNoPrintDriver, kind.c_str());
        return false;
    }
    TypesetResult result;
    // The driver's capabilities go into the request before the dialog sees it, and the same
    // request later carries the user's choice to the command line.
    if (auto* pass = dynamic_cast<PrintPreviewPass*>(driver)) pass->CopyCapabilities(result.request);
    if (!host_.print->Choose(document_.TypesettingName(), rememberedDevice, result.request)) return false;
    // Stored before typesetting starts, so the chosen printer is remembered even when TeX fails
    // afterwards.
    if (host_.settings)
        host_.settings->Write(887, settingKey, 0,
                              FormatPrinterSetting(driver->Id(), result.request.device, result.request.driver, result.request.port));
    TypesetJob job;
    job.windowMode = 0;
    job.flags = JobFlag::kPrint | (pdf ? JobFlag::kPdf : JobFlag::kDvi);
    job.passCount = static_cast<unsigned>(std::max(1, document_.StoredPassCount()));
    // The driver belongs to the local list drivers, which must stay alive until TypesetAndLaunch
    // returns.
    job.launcher = driver;
    const bool ok = TypesetAndLaunch(job, result, set);
    // Runs whether or not typesetting succeeded; a return placed between Choose and this line
    // would skip it.
    host_.print->RestorePrinter();
    return ok;
}

// BibTeX and MakeIndex are given the document's name relative to the folder
// they run in: TeX's programs refuse to write their output (.blg, .bbl,
// .ilg) beside a file named by an absolute path.
bool TypesetCommands::BibTeXAlone(int set)
{
    const std::string path = document_.PathName();
    if (path.empty()) return false;
    const std::string line = Setting(658, set ? 668 : 661) + " \"" + fs::path(path).stem().string() + "\"";
    const std::string title = UiText(set ? 4716 : 4715);
    return RunOne(line, title.empty() ? "BibTeX" : title, FolderOf(path));
}

bool TypesetCommands::MakeIndexAlone(int set)
{
    const std::string path = document_.PathName();
    if (path.empty()) return false;
    const std::string line = Setting(673, set ? 677 : 674) + " \"" + fs::path(path).stem().string() + ".idx\"";
    const std::string title = UiText(set ? 4718 : 4717);
    return RunOne(line, title.empty() ? "MakeIndex" : title, FolderOf(path));
}

// ------------------------------------------------------------ passes

bool TypesetCommands::RunToolPasses(unsigned runs, const std::string& commandLine, const std::string& title,
                                    const std::string& workingFolder)
{
    RunSpec spec;
    spec.commandLine = commandLine;
    spec.title = title;
    spec.workingDir = workingFolder;
    spec.runsWanted = runs;
    spec.timeLimitMs = host_.timeLimitMs;
    spec.texInputs = {host_.programFolder};
    const std::string source = document_.PathName();
    // When the typeset file lies in a folder other than the document's, TeX would not find files
    // the document names relative to itself. Adding the document's folder to the search list
    // covers them.
    if (!source.empty() && FolderOf(source) != workingFolder) spec.texInputs.push_back(FolderOf(source));
    // The bibliography dialog names databases and styles of the BibTeX
    // folders (both sets) by their bare names: BibTeX must search there.
    spec.bibInputs = spec.texInputs;
    spec.bstInputs = spec.texInputs;
    for (int key : {660, 667}) spec.bibInputs.push_back(Setting(658, key));
    for (int key : {659, 666}) spec.bstInputs.push_back(Setting(658, key));
    const RunReport report = RunPasses(spec, host_.progress);
    // Recorded for each way a run can end, before the switch returns.
    lastExitCode_ = report.exitCode;
    switch (report.end) {
    // A finished run counts as success whatever its exit code. Errors inside the document are
    // found afterwards by ReportTexErrors, from the log.
    case RunEnd::kFinished: return true;
    case RunEnd::kCancelled: return false;
    case RunEnd::kStartFailed:
        ShowAlert(AlertInfo, TypesetAlert::kCannotStart, commandLine.c_str(), std::strerror(report.error));
        return false;
    case RunEnd::kTimedOut: ShowAlert(AlertWarning, TypesetAlert::kTimeLimit, title.c_str(), host_.timeLimitMs / 1000); return false;
    case RunEnd::kKilled: ShowAlert(AlertWarning, TypesetAlert::kPassKilled, title.c_str(), report.signal); return false;
    }
    return false;
}

bool TypesetCommands::RunOne(const std::string& commandLine, const std::string& title, const std::string& workingFolder)
{
    return RunToolPasses(1, commandLine, title, workingFolder);
}

bool TypesetCommands::ReportTexErrors(const std::string& typesetFile)
{
    const TexError error = FirstTexErrorOfFile(WithExtension(typesetFile, ".log"));
    // Also cleared when the log shows no error, so the text belongs to the latest formatter run
    // and not to an earlier one.
    lastTexError_ = error.found ? error.message : std::string();
    if (!error.found) return false;
    ShowAlert(AlertWarning, TypesetAlert::kTexError, error.line, typesetFile.c_str(), error.message.c_str());
    return true;
}

int TypesetCommands::FormatterIndex(bool pdf, int set)
{
    if (host_.settings == nullptr) return 1;
    const std::string name = document_.TypesettingName();
    for (const auto& [instance, value] : host_.settings->Instances(824, 825 + 2 * set + (pdf ? 1 : 0))) {
        (void)instance;
        // A value has the form "name,index". For the document type "latex", the value "LaTeX,2"
        // has its comma at 5, the length of the name, and matches without regard to case, giving
        // 2. Comparing lengths first keeps "LaTeX" from matching a longer name that starts the
        // same.
        const std::size_t comma = value.find(',');
        // The file type names its typesetting in any case ("latex").
        if (comma == std::string::npos || comma != name.size() || strncasecmp(value.c_str(), name.c_str(), comma) != 0) continue;
        const int index = ParseInt(value.substr(comma + 1), 0);
        // Index 0 or an unreadable number becomes 1, the same answer as for a type that has no
        // entry.
        return index == 0 ? 1 : index;
    }
    return 1;
}

// ------------------------------------------------------------ PrepareTypeset

bool TypesetCommands::AcceptTypesetName(const std::string& candidate, const std::string& outputExtension)
{
    const std::string output = WithExtension(candidate, outputExtension);
    // A name without an output file has nothing that could block TeX. Otherwise the output is
    // first made writable and then has to pass the time stamp test.
    if (!Exists(output)) return true;
    ::chmod(output.c_str(), 0644);
    return TakesNewTime(output);
}

bool TypesetCommands::PrepareTypeset(TypesetJob& job, TypesetResult& result, bool& copyBack, const std::string& outputExtension)
{
    const bool compile = job.flags & JobFlag::kCompile;
    const bool pdf = job.flags & JobFlag::kPdf;
    const unsigned docFlags = document_.FlagsWord();
    const bool inFolder = docFlags & (DocFlag::kSubDocuments | DocFlag::kHasParent);
    const bool canSave = document_.CanSaveInPlace();
    // While mustWrite is false, TeX reads the user's source file directly; once it is true, a
    // separate file is written and typeset. The checks below can turn it on but never off again.
    bool mustWrite = canSave || compile;
    const bool probeOutput = !canSave || compile;
    bool mismatch = false;
    const int saveFor = document_.SaveForMode() & 3;
    // Mode 2 clashes with a DVI run and mode 1 with a PDF run; 0 and 3 clash with neither. A
    // mismatch means the source on disk does not suit this run and a new file has to be written.
    if (!canSave && ((saveFor == 2 && !pdf) || (saveFor == 1 && pdf))) mismatch = true;

    // Code page of the typesetting file.
    std::string codePage = job.formatter ? job.formatter->CodePage() : std::string();
    // For text of nothing but blanks the search gives npos, and the erase then empties the whole
    // string.
    codePage.erase(0, codePage.find_first_not_of(" \t"));
    while (!codePage.empty() && std::isspace(static_cast<unsigned char>(codePage.back()))) codePage.pop_back();
    // A code page the system does not know is dropped (the user is told):
    // the file is written without one.
    if (!codePage.empty()) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(codePage.c_str(), &end, 10);
        // The validity test applies to purely numeric, nonzero values. A name such as "utf8" does
        // not parse as a number and is passed on unchanged.
        if (end != codePage.c_str() && *end == '\0' && number != 0 && !lwp::IsValidCodePage(static_cast<unsigned>(number))) {
            document_.TellNotice(4721, 4722, codePage, 1324, 1328);
            codePage.clear();
        }
    }
    if (!mustWrite) {
        std::string last = document_.LastCodePage();
        // The source was last written with another code page, so TeX would read its bytes under
        // the wrong one.
        if (!last.empty() && last != codePage) mismatch = true;
    }

    const std::string source = document_.PathName();
    if (!document_.IsUntitled() && !UsableByTex(source)) {
        // Documents with a parent or sub-documents are not marked here, but the user is still
        // asked whether to go on.
        if (!inFolder) mismatch = true;
        if (!document_.ConfirmNotice(4692, 4693, 824, 856)) return false;
    }
    if (!(docFlags & DocFlag::kDocumentClass)) {
        if (!document_.ConfirmNotice(4694, 4695, 824, 857)) return false;
    }

    std::string typesetFile = source;
    std::string outputFile = WithExtension(source, outputExtension);
    result.folderWritable = true;
    std::string typesetFolder;
    if (!document_.IsUntitled()) {
        // The top of the chain of LaTeX parents is the document's own folder
        // here: sub-documents are typeset from the folder they lie in.
        typesetFolder = FolderOf(source);
        if (!IsFolderWritable(typesetFolder)) {
            result.folderWritable = false;
            // The source cannot be typeset where it lies, because TeX writes its output and log
            // there. The new file then goes to the temporary folder.
            mustWrite = true;
        }
    }
    if (document_.IsUntitled()) mustWrite = true;

    if (!mustWrite) {
        std::error_code e1, e2;
        const auto outTime = fs::last_write_time(outputFile, e1);
        const auto texTime = fs::last_write_time(typesetFile, e2);
        // Equal times count as current. When either time cannot be read, for instance because the
        // output does not exist, the document is typeset again.
        result.upToDate = !e1 && !e2 && outTime >= texTime;
        // The times compared belong to this file and its output alone. A change in a sub-document
        // would not show in them, so the user decides.
        if (result.upToDate && inFolder && !compile) {
            const unsigned id = (docFlags & DocFlag::kHasParent) ? TypesetAlert::kUpToDateParent : TypesetAlert::kUpToDate;
            const char* kind = pdf ? "PDF" : "DVI";
            if (ShowAlert(AlertAskYesNo, id, kind, typesetFile.c_str(), kind) == AlertAnswer::kNo) {
                result.upToDate = false;
                mustWrite = true;
                // With copyBack set, TypesetAndLaunch goes on to place the output beside the
                // document after a preview or print too, instead of finishing early.
                copyBack = true;
            }
        }
        if (!result.upToDate) {
            if (mismatch) {
                mustWrite = true;
                copyBack = true;
                job.flags |= JobFlag::kNewFile;
            }
            // With the old output gone, a file found after the passes must come from this run; the
            // later tests for a missing output depend on that.
            RemoveFile(outputFile);
            if (docFlags & DocFlag::kHasParent) mustWrite = true;
        }
    }

    // This has to follow the comparison of times above: the probe gives the output a new time
    // stamp, which would make an old output look current.
    if (!result.upToDate && probeOutput) {
        // An output that is read-only by its mode is left out of the loop, because TakesNewTime
        // would refuse it on each retry. The question is for files that are writable and still
        // refuse the change.
        while (Exists(outputFile) && ::access(outputFile.c_str(), W_OK) == 0 && !TakesNewTime(outputFile)) {
            if (ShowAlert(AlertRetryCancel, TypesetAlert::kOutputHeldOpen, outputFile.c_str()) != AlertAnswer::kRetry) return false;
        }
    }

    bool wroteNew = false;
    if (mustWrite) {
        std::string remembered = document_.TypesetFile();
        if (!remembered.empty()) {
            const std::string out = WithExtension(remembered, outputExtension);
            if (Exists(out) && !TakesNewTime(out)) {
                // The remembered file's output cannot be replaced, so the name is given up: files
                // with its stem are removed as far as possible, and the search below finds a new
                // one.
                const fs::path stem = fs::path(remembered).stem();
                std::error_code e;
                for (const auto& entry : fs::directory_iterator(fs::path(remembered).parent_path(), e))
                    if (entry.path().stem() == stem) RemoveFile(entry.path().string());
                remembered.clear();
                document_.SetTypesetFile(remembered);
            }
        }
        if (remembered.empty()) {
            // A document tied to others is written beside its source, where relative names keep
            // working. A single, untitled or write-protected one goes to the temporary folder.
            const bool besideSource = inFolder && result.folderWritable && !typesetFolder.empty();
            const std::string folder = besideSource ? typesetFolder : host_.tempFolder;
            for (int n = 0; n <= 9999 && remembered.empty(); ++n) {
                char name[16];
                std::snprintf(name, sizeof name, "lwx%04d", n);
                if (besideSource) {
                    // Beside the user's files a name of its own keeps theirs safe.
                    const std::string candidate = (fs::path(folder) / name).string() + ".tex";
                    if (!Exists(candidate) && AcceptTypesetName(candidate, outputExtension)) remembered = candidate;
                    continue;
                }
                // In the temporary folder a folder of its own holds the file
                // under the document's name: \jobname is what the user
                // expects, and TeX's files stay out of the user's folder.
                const fs::path own = fs::path(folder) / name;
                std::error_code e;
                // create_directory returns false when the folder already exists, so a name taken
                // by another process between the two tests just moves the loop on to the next
                // number.
                if (fs::exists(own, e) || !fs::create_directory(own, e)) continue;
                remembered = (own / (JobNameFor(source, name) + ".tex")).string();
            }
            // Reached when none of the names from lwx0000 to lwx9999 could be used.
            if (remembered.empty()) return false;
            document_.SetTypesetFile(remembered);
        }
        if ((docFlags & DocFlag::kHasParent) && !document_.AskLatexParent()) return false;
        typesetFile = remembered;
        outputFile = WithExtension(typesetFile, outputExtension);
        RemoveFile(outputFile);
        // The flags are changed in a local copy for the written file; the document's own flags
        // stay as they are. The parent flag is exchanged for kParentAsked because AskLatexParent
        // has been answered by now.
        unsigned flags = docFlags & ~DocFlag::kReadOnly;
        if (flags & DocFlag::kHasParent) flags = (flags & ~DocFlag::kHasParent) | DocFlag::kParentAsked;
        int features = 0;
        if (!document_.WriteTypesetFile(typesetFile, pdf, codePage, flags, features)) return false;
        wroteNew = true;
        // The higher need wins. Features 0x12 share bit 0x02 with 0x0E and give 3 passes; 0x10
        // alone meets 0x30 and gives 2; 0 gives 1, or 2 when the document uses hyperref.
        const int count = (features & 0x0E) ? 3 : ((features & 0x30) || document_.UsesHyperref()) ? 2 : 1;
        document_.SetStoredPassCount(count);
        // Takes the larger number, so the 2 passes that Compile asks for after a helper survive a
        // document that needs just 1.
        job.passCount = std::max(job.passCount, static_cast<unsigned>(count));
    }

    if (!result.upToDate) {
        const bool copy = (document_.HasChanges() || compile || (docFlags & DocFlag::kSubDocuments) || mismatch) && !document_.IsUntitled();
        // Old by-products are deleted only for a newly written file. Otherwise typesetFile is
        // still the source, and its by-products must not be swept away by that step.
        CleanTypesetByProducts(typesetFile, source, wroteNew, copy);
    }
    result.typesetFile = typesetFile;
    result.outputFile = outputFile;
    if ((docFlags & DocFlag::kHasParent) && !document_.HasChanges()) copyBack = true;
    return true;
}

// ------------------------------------------------------------ by-products

bool TypesetCommands::DeleteByProducts(const std::string& file)
{
    bool all = true;
    for (const std::string& ext : ExtensionList(4355)) {
        const std::string path = WithExtension(file, ext);
        // A missing file is no failure, and one that cannot be removed does not stop the rest; the
        // result merely reports it.
        if (Exists(path) && !RemoveFile(path)) all = false;
    }
    return all;
}

bool TypesetCommands::CopyByProducts(const std::string& target, const std::string& source)
{
    // When TeX runs on the source itself both names are the same, and copying a file onto itself
    // would count as a failure.
    if (Lower(target) == Lower(source)) return true;
    bool all = true;
    for (const std::string& ext : ExtensionList(4354)) {
        const std::string from = WithExtension(source, ext);
        if (Exists(from) && !CopyFile(from, WithExtension(target, ext))) all = false;
    }
    return all;
}

bool TypesetCommands::UnlockByProducts(const std::string& file)
{
    bool all = true;
    for (const std::string& ext : ExtensionList(4356)) {
        const std::string path = WithExtension(file, ext);
        // Files that are already writable keep their mode. The others get 0644 so that the next
        // pass can overwrite them.
        if (Exists(path) && ::access(path.c_str(), W_OK) != 0 && ::chmod(path.c_str(), 0644) != 0) all = false;
    }
    return all;
}

void TypesetCommands::CleanTypesetByProducts(const std::string& typesetFile, const std::string& source, bool deleteOld, bool copy)
{
    if (typesetFile.empty()) return;
    // Deleting comes before copying; the other way round, files just brought over from the source
    // could be deleted again. Unlocking follows because a copied file can bring its read-only mode
    // along.
    if (deleteOld) DeleteByProducts(typesetFile);
    if (copy && !source.empty()) CopyByProducts(typesetFile, source);
    UnlockByProducts(typesetFile);
    RemoveFile(WithExtension(typesetFile, ".out"));
    std::string keep;
    const bool keepAux = host_.settings && host_.settings->Read(824, 855, 0, keep) && ParseInt(keep, 0) != 0;
    // The .aux file survives when setting 855 holds a nonzero number and the last dialog result is
    // not positive. Without it LaTeX starts with no labels or citations from earlier passes and
    // needs more than one pass to resolve them.
    if (document_.LastDialogResult() > 0 || !keepAux) {
        RemoveFile(WithExtension(typesetFile, ".aux"));
        if (document_.LastDialogResult() > 0 && !source.empty()) RemoveFile(WithExtension(source, ".aux"));
    }
}

std::string TypesetCommands::FormatPrinterSetting(int passIndex, const std::string& device, const std::string& driver,
                                                  const std::string& port)
{
    // Looks for a character, from "!" upward, that the device name does not contain, so that
    // replacing the spaces can be undone exactly.
    char blank = '!';
    while (blank < 127 && device.find(blank) != std::string::npos) ++blank;
    std::string name = device;
    std::replace(name.begin(), name.end(), ' ', blank);
    // Pass 2 with the device "Office Laser" gives "2,!Office!Laser,driver,port": the character
    // right after the first comma tells which one stands for a space.
    return std::to_string(passIndex) + "," + blank + name + "," + driver + "," + port;
}

int TypesetCommands::ParsePrinterSetting(const std::string& text, std::string& device)
{
    device.clear();
    const std::size_t comma = text.find(',');
    // A bare number without a device is accepted too; device stays empty.
    if (comma == std::string::npos) return ParseInt(text, 0);
    const int index = ParseInt(text.substr(0, comma), 0);
    if (comma + 1 < text.size()) {
        const char blank = text[comma + 1];
        // For "2,!Office!Laser,driver,port" the comma is at 1, the blank sign at 2 and the name
        // starts at 3, giving "Office Laser" after the exchange. Driver and port are not read
        // back. If the text ends right after the sign, the name is empty.
        const std::size_t end = text.find(',', comma + 2);
        device = text.substr(comma + 2, end == std::string::npos ? std::string::npos : end - comma - 2);
        std::replace(device.begin(), device.end(), blank, ' ');
    }
    return index;
}

// ------------------------------------------------------------ TypesetAndLaunch

bool TypesetCommands::TypesetAndLaunch(TypesetJob& job, TypesetResult& result, int set)
{
    const bool pdf = job.flags & JobFlag::kPdf;
    bool ok = false;
    bool copyBack = false;
    std::string outputExtension;
    const std::string kind = pdf ? "pdf" : "dvi";
    {
        const int index = FormatterIndex(pdf, set);
        job.formatter = std::make_unique<FormatterPass>(index);
        job.formatter->SetSettings(host_.settings);
        job.formatter->LoadDefinition(Setting(824, 829, index), false);
        std::string kindText;
        // The extension follows the formatter's definition and not the pdf flag, with DVI when the
        // definition names no kind.
        if (!job.formatter->OutputKindText(kindText) || kindText.empty()) kindText = "dvi";
        outputExtension = "." + kindText;
    }
    std::string title;
    job.formatter->Title(title);
    const std::string extNoDot = outputExtension.substr(1);

    std::string copiedTo;
    lastOutput_.clear();
    // The exits below go through finish, which removes the files the document wrote for this run
    // and releases the formatter. A direct return would leave both behind.
    auto finish = [&](bool value) {
        if (value) lastOutput_ = copiedTo.empty() ? result.outputFile : copiedTo;
        job.formatter.reset();
        for (const std::string& f : document_.TakeWrittenFiles()) RemoveFile(f);
        return value;
    };
    auto copyNextToDocument = [&]() -> bool {
        const std::string target = WithExtension(document_.PathName(), outputExtension);
        // The output already lies beside the document. Setting copiedTo is enough, and this also
        // makes a second call harmless after the preview branch has copied the file and changed
        // outputFile.
        if (Lower(result.outputFile) == Lower(target)) {
            copiedTo = target;
            return true;
        }
        if (!Exists(result.outputFile)) {
            ShowAlert(AlertWarning, TypesetAlert::kOutputMissing, extNoDot.c_str());
            return false;
        }
        if (!CopyFile(result.outputFile, target)) {
            ShowAlert(AlertWarning, TypesetAlert::kCopyFailed, result.outputFile.c_str(), target.c_str());
            return false;
        }
        for (const std::string& ext : ExtensionList(4356)) {
            const std::string from = WithExtension(result.outputFile, ext);
            if (!Exists(from)) continue;
            const std::string to = WithExtension(target, ext);
            // True also when there was no such file beside the document; a target that cannot be
            // removed is skipped and the by-product stays where it is.
            if (RemoveFile(to)) {
                std::error_code e;
                fs::rename(from, to, e);
                // A rename cannot cross file systems, which happens when the temporary folder is
                // on another one. The file is then copied, and the original goes only after the
                // copy succeeded.
                if (e && CopyFile(from, to)) RemoveFile(from);
            }
        }
        copiedTo = target;
        return true;
    };

    if (!PrepareTypeset(job, result, copyBack, outputExtension)) return finish(false);
    const bool compile = job.flags & JobFlag::kCompile;
    result.makeIndexRun = compile && !job.makeindexCommand.empty();
    result.isPdf = pdf;
    const std::string folder = FolderOf(result.typesetFile);
    PassRequest request;
    // The bare file name is enough, because the passes run in that file's own folder.
    request.sourceFile = fs::path(result.typesetFile).filename().string();
    request.indexWanted = result.makeIndexRun;
    request.pdfOutput = pdf;
    std::string commandLine;
    job.formatter->BuildCommandLine(&request, commandLine);

    auto formatterRuns = [&](unsigned runs) {
        if (!RunToolPasses(runs, commandLine, title, folder)) return false;
        // The result is ignored on purpose of the flow: TeX can report an error and still produce
        // output, so the run goes on and the tests for a missing output decide.
        ReportTexErrors(result.typesetFile);
        return true;
    };

    if (!result.upToDate) {
        const bool helpers = !job.bibtexCommand.empty() || !job.makeindexCommand.empty();
        // BibTeX and MakeIndex need just the files that one pass leaves behind; the full number of
        // passes follows after the last helper.
        if (!formatterRuns(helpers ? 1 : job.passCount)) return finish(false);
    }

    if (job.flags & (JobFlag::kPrint | JobFlag::kPreview)) {
        // kNewFile marks a preview or print whose source did not suit the run. Its output is
        // copied first, so the viewer or driver opens the file beside the document and not the one
        // in the working folder.
        if ((job.flags & JobFlag::kNewFile) && result.folderWritable && !document_.IsUntitled()) {
            if (!copyNextToDocument()) return finish(false);
            result.outputFile = WithExtension(document_.PathName(), outputExtension);
        }
        if (!Exists(result.outputFile)) {
            ShowAlert(AlertWarning, TypesetAlert::kOutputMissing, extNoDot.c_str());
            return finish(false);
        }
        if (job.launcher) {
            // A print driver works from the print dialog's choice.
            PassRequest view = (job.flags & JobFlag::kPrint) ? result.request : PassRequest();
            view.inputFile = result.outputFile;
            view.pdfOutput = pdf;
            if (auto* pp = dynamic_cast<PrintPreviewPass*>(job.launcher)) pp->CopyCapabilities(view);
            // Asked for only when the request has the output file option set to 1; the chosen name
            // must be in view before the command line is built.
            if ((job.flags & JobFlag::kPrint) && view.TestOption(PassOption::kOutputFile, 1) && host_.print) {
                result.printFile = host_.print->AskPrintFile(folder);
                view.outputFile = result.printFile;
            }
            std::string line;
            job.launcher->BuildCommandLine(&view, line);
            const int error = host_.launch(SplitCommandLine(line), folder);
            // A viewer or driver that does not start is reported, but the command still succeeds,
            // since the output itself exists.
            if (error != 0) ShowAlert(AlertInfo, TypesetAlert::kCannotStart, line.c_str(), std::strerror(error));
        }
        ok = true;
        if (!copyBack) return finish(ok);
    } else if (compile) {
        if (!Exists(result.outputFile)) {
            ShowAlert(AlertWarning, TypesetAlert::kOutputMissing, extNoDot.c_str());
            return finish(false);
        }
        const std::string base = fs::path(result.typesetFile).stem().string();
        if (!job.bibtexCommand.empty()) {
            std::string line = job.bibtexCommand;
            // The quotes keep a base name with spaces together as one argument.
            line.replace(line.find("%s"), 2, "\"" + base + "\"");
            const std::string t = UiText(set ? 4716 : 4715);
            if (!RunOne(line, t.empty() ? "BibTeX" : t, folder)) return finish(false);
            // While MakeIndex is still to come, one pass is enough here; the remaining passes
            // follow its run.
            if (!formatterRuns(job.makeindexCommand.empty() ? job.passCount : 1)) return finish(false);
        }
        if (!job.makeindexCommand.empty()) {
            std::string line = job.makeindexCommand;
            line.replace(line.find("%s"), 2, "\"" + base + ".idx\"");
            const std::string t = UiText(set ? 4718 : 4717);
            if (!RunOne(line, t.empty() ? "MakeIndex" : t, folder)) return finish(false);
            if (!formatterRuns(job.passCount)) return finish(false);
        }
        ok = true;
    } else {
        ok = true;
        if (!copyBack) return finish(ok);
    }

    // A compile arrives here whatever copyBack says. A failed copy shows its alert but does not
    // change the result, and lastOutput_ then names the file in the working folder.
    if (result.folderWritable && !result.upToDate && !document_.IsUntitled()) copyNextToDocument();
    return finish(ok);
}

// ------------------------------------------------------------ code pages

bool TypesetCommands::RunMultibyteConverter(const std::string& codePage, const std::string& input, const std::string& output)
{
    if (input.empty() || output.empty() || !Exists(input) || codePage.empty()) return false;
    char* end = nullptr;
    const unsigned long number = std::strtoul(codePage.c_str(), &end, 10);
    // Unlike PrepareTypeset, this takes no names: the whole text has to be the number of a code
    // page the system knows.
    if (end == codePage.c_str() || *end != '\0' || !lwp::IsValidCodePage(static_cast<unsigned>(number))) return false;
    std::string program = Setting(1324, 1325);
    if (program.empty()) program = (fs::path(host_.programFolder) / "mbconvert").string();
    // The arguments as a vector: the paths go over whole, whatever they hold.
    std::vector<std::string> argv = {program};
    if (host_.settings)
        for (const auto& [instance, value] : host_.settings->Instances(1324, 1326)) {
            (void)instance;
            for (const std::string& word : SplitCommandLine(value)) argv.push_back(word);
        }
    for (const char* a : {"-i", "-o", "-cp"}) {
        argv.push_back(a);
        // The second letter of each option picks its value, which gives "-i input -o output -cp
        // 932" for code page 932, after any words from the settings.
        argv.push_back(a[1] == 'i' ? input : a[1] == 'o' ? output : codePage);
    }
    proc::StartOptions options;
    options.argv = argv;
    int error = 0;
    auto process = proc::Process::Start(options, &error);
    if (!process) return false;
    // A host without a time limit still gets ten minutes here, so a converter that hangs cannot
    // block the editor for good.
    const int limit = host_.timeLimitMs > 0 ? host_.timeLimitMs : 10 * 60 * 1000;
    if (!process->Wait(limit)) {
        process->Stop(500);
        return false;
    }
    // The converter answers 1 after a successful conversion.
    return process->Status().exited && process->Status().code == 1;
}

// ------------------------------------------------------------ factory settings

namespace {

// One built-in setting. Instance 0 marks a single value; instances from 1 up are the numbered
// entries that Instances lists.
struct FactoryValue {
    int section, key, instance;
    const char* text;
};

// The passes a new installation starts with: TeX Live's programs by name,
// found on the search path; the desktop's opener as previewer.
const FactoryValue kFactory[] = {
    {824, 829, 1, "LaTeX DVI,dvi,LaTeX,latex,%x -interaction=nonstopmode \"%f\",,,,,,1"},
    {824, 829, 2, "PDFLaTeX,pdf,PDFLaTeX,pdflatex,%x -interaction=nonstopmode \"%f\",,,,,,2"},
    {824, 825, 1, "LaTeX,1"},
    {824, 826, 1, "LaTeX,2"},
    {824, 827, 1, "LaTeX,1"},
    {824, 828, 1, "LaTeX,2"},
    {861, 862, 0, "1"},
    {861, 863, 0, "2"},
    {861, 864, 0, "1"},
    {861, 865, 0, "2"},
    {861, 867, 1, "DVI viewer,dvi,xdg-open,|%x \"%f\"|,,,,,,,,,0,1"},
    {861, 867, 2, "PDF viewer,pdf,xdg-open,|%x \"%f\"|,,,,,,,,,0,2"},
    {658, 661, 0, "bibtex"},
    {658, 668, 0, "bibtex"},
    {673, 674, 0, "makeindex"},
    {673, 677, 0, "makeindex"},
};

}  // namespace

bool FactoryPassSettings::Read(int section, int key, int instance, std::string& out)
{
    // Write appends without replacing, so the search runs backwards to let the latest value win.
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
        if (std::get<0>(*it) == section && std::get<1>(*it) == key && std::get<2>(*it) == instance) {
            out = std::get<3>(*it);
            return true;
        }
    }
    // The store comes before the built-in table, which answers for values the store does not have.
    if (store_ && store_->Read(section, key, instance, out)) return true;
    for (const FactoryValue& v : kFactory) {
        if (v.section == section && v.key == key && v.instance == instance) {
            out = v.text;
            return true;
        }
    }
    return false;
}

bool FactoryPassSettings::Write(int section, int key, int instance, const std::string& text)
{
    // With a store the value goes there alone; written_ serves as memory for the session when
    // there is none.
    if (store_) return store_->Write(section, key, instance, text);
    written_.emplace_back(section, key, instance, text);
    return true;
}

bool FactoryPassSettings::ReadNamed(int section, const std::string& name, std::string& out)
{
    return store_ && store_->ReadNamed(section, name, out);
}

void FactoryPassSettings::DeleteAll(int section, int key)
{
    if (store_) store_->DeleteAll(section, key);
    // The built-in values are not touched, so after a delete Read finds them again.
    std::erase_if(written_, [&](const auto& v) { return std::get<0>(v) == section && std::get<1>(v) == key; });
}

std::vector<std::pair<int, std::string>> FactoryPassSettings::Instances(int section, int key)
{
    std::vector<std::pair<int, std::string>> list;
    if (store_) list = store_->Instances(section, key);
    // The fallback is for the list as a whole: one stored entry hides all built-in ones, whereas
    // Read falls back for each value by itself.
    if (!list.empty()) return list;
    for (const FactoryValue& v : kFactory)
        if (v.section == section && v.key == key && v.instance > 0) list.emplace_back(v.instance, v.text);
    return list;
}

}  // namespace lw::typeset
