// The document's typesetting commands: compile to DVI or PDF (with BibTeX
// and MakeIndex between the formatter runs), preview, BibTeX or MakeIndex
// alone. They work on a document through TypesetDocument, which the
// document class implements: what it gives is its file name and
// properties, and the writing of its LaTeX file to a path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PassRunner.h"
#include "TypesetPass.h"

namespace lw::typeset {

// Document flags word bits read here.
namespace DocFlag {
constexpr unsigned kReadOnly = 0x0010;
constexpr unsigned kHasParent = 0x0020;
constexpr unsigned kParentAsked = 0x0080;
constexpr unsigned kSubDocuments = 0x0200;
constexpr unsigned kDocumentClass = 0x0400;
constexpr unsigned kLatexOnRequest = 0x1000;
}  // namespace DocFlag

// What the typesetting commands need of a document.
class TypesetDocument {
public:
    virtual ~TypesetDocument() = default;
    // The document file's path ("" for an untitled document).
    virtual std::string PathName() const = 0;
    virtual bool IsUntitled() const = 0;
    // Saved in place would write it: a save filter, not read-only, and
    // modified or untitled.
    virtual bool CanSaveInPlace() const = 0;
    // The document has changes not yet in its file.
    virtual bool HasChanges() const = 0;
    // The flags word of the document information (DocFlag).
    virtual unsigned FlagsWord() const = 0;
    // The typesetting name of the document's format ("" when it has none).
    virtual std::string TypesettingName() const = 0;
    // The stored pass count (second word of the document properties).
    virtual int StoredPassCount() const = 0;
    virtual void SetStoredPassCount(int count) = 0;
    // Slot 81: the kind the last typesetting file was written for (1 DVI,
    // 2 PDF, 0 none); slot 80: its code page.
    virtual int SaveForMode() const = 0;
    virtual std::string LastCodePage() const = 0;
    // The class line loads hyperref.
    virtual bool UsesHyperref() const = 0;
    // The last typesetting file the document wrote ("" when none).
    virtual std::string TypesetFile() const = 0;
    virtual void SetTypesetFile(const std::string& path) = 0;
    virtual int LastDialogResult() const = 0;
    // Writes the document as LaTeX for TeX to path, whole or not at all
    // (the document itself and its file stay as they are); featureFlags
    // gets what the writer reported (0x01 always, 0x02 contents, 0x04 list
    // of figures, 0x08 list of tables, ...). False when it failed (the
    // document has told the user).
    virtual bool WriteTypesetFile(const std::string& path, bool pdf, const std::string& codePage, unsigned flagsWord,
                                  int& featureFlags) = 0;
    // The files the last write through a filter reported; the list is
    // emptied.
    virtual std::vector<std::string> TakeWrittenFiles() = 0;
    // A notice the user may suppress (answer kept under section, key):
    // true when confirmed now or before.
    virtual bool ConfirmNotice(unsigned messageId, unsigned secondTextId, int section, int key) = 0;
    // A notice without a choice the user may suppress: the caption, and the
    // message (a format of one text argument).
    virtual void TellNotice(unsigned captionId, unsigned messageId, const std::string& argument, int section, int key) = 0;
    // The view asks about the LaTeX parent; false when the user refused.
    virtual bool AskLatexParent() = 0;
};

// The print dialog and the print-file question: windows that live above
// this library, which the program supplies.
class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // Shows the print dialog for the typesetting name, on the remembered
    // printer (the default one when that printer is gone); on OK fills the
    // request (printer, pages, order, copies, file) and answers true.
    virtual bool Choose(const std::string& typesettingName, const std::string& rememberedDevice, PassRequest& request) = 0;
    // The file a print to a file writes, asked in folder; "" when refused.
    virtual std::string AskPrintFile(const std::string& folder) = 0;
    // After the print program was started: the printer gets back what the
    // dialog changed in it.
    virtual void RestorePrinter() = 0;
};

// What the commands need of the program around them.
struct TypesetHost {
    PassSettings* settings = nullptr;
    // The folder of the program and of its macro package.
    std::string programFolder;
    // Where typesetting files of documents without a writable folder go.
    std::string tempFolder;
    // The limit of one TeX pass (0: none).
    int timeLimitMs = 10 * 60 * 1000;
    // Called at every poll of a running pass (the runner dialog shows the
    // run and pumps its events); false cancels.
    std::function<bool(PassRunner&)> progress;
    // Starts a previewer without waiting; returns 0 or the errno value.
    std::function<int(const std::vector<std::string>&, const std::string&)> launch;
    // The print windows (print commands are refused without them).
    PrintDialogs* print = nullptr;
};

// Bits of TypesetJob::flags.
namespace JobFlag {
constexpr unsigned kPrint = 0x01;
constexpr unsigned kPreview = 0x02;
constexpr unsigned kCompile = 0x04;
constexpr unsigned kDvi = 0x08;
constexpr unsigned kPdf = 0x10;
constexpr unsigned kNewFile = 0x20;
}  // namespace JobFlag

struct TypesetJob {
    unsigned windowMode = 0;
    std::string bibtexCommand;
    unsigned bibtexWindow = 0;
    unsigned bibtexOptions = 1;
    std::string makeindexCommand;
    unsigned makeindexWindow = 0;
    unsigned makeindexOptions = 1;
    unsigned flags = 0;
    unsigned passCount = 1;
    std::unique_ptr<FormatterPass> formatter;
    TypesetPass* launcher = nullptr;
};

struct TypesetResult {
    std::string outputFile;
    std::string printFile;
    std::string typesetFile;
    bool upToDate = false;
    bool folderWritable = false;
    bool makeIndexRun = false;
    bool isPdf = false;
    unsigned offeredOptions = 0;
    unsigned chosenOptions = 0;
    // The print dialog's choice a print driver's command line is made from.
    PassRequest request;
};

// What the compile-options dialog answers.
struct CompileChoice {
    bool bibtex = false;
    bool makeindex = false;
};

// The alerts of these commands that have no number of their own elsewhere.
namespace TypesetAlert {
constexpr unsigned kOutputMissing = 5070;
constexpr unsigned kNoPrintDriver = 5137;
constexpr unsigned kCannotStart = 5151;
constexpr unsigned kCopyFailed = 5348;
constexpr unsigned kOutputHeldOpen = 5969;
constexpr unsigned kTexError = 5976;
constexpr unsigned kTimeLimit = 5977;
constexpr unsigned kPassKilled = 5978;
constexpr unsigned kUpToDate = 5122;
constexpr unsigned kUpToDateParent = 5175;
}  // namespace TypesetAlert

class TypesetCommands {
public:
    TypesetCommands(TypesetDocument& document, TypesetHost host);

    // The commands; each answers whether it went through to its end.
    bool Compile(bool pdf, int set, const CompileChoice& choice);
    bool Preview(bool pdf, int set);
    // The print dialog, then the passes and the print driver with its
    // choices; false when cancelled or refused.
    bool Print(bool pdf, int set);
    bool BibTeXAlone(int set);
    bool MakeIndexAlone(int set);

    bool PrepareTypeset(TypesetJob& job, TypesetResult& result, bool& copyBack, const std::string& outputExtension);
    bool TypesetAndLaunch(TypesetJob& job, TypesetResult& result, int set);

    // One or more runs of a command line; false when a run could not be
    // started, was stopped or cancelled (the user has been told).
    bool RunToolPasses(unsigned runs, const std::string& commandLine, const std::string& title, const std::string& workingFolder);

    void CleanTypesetByProducts(const std::string& typesetFile, const std::string& source, bool deleteOld, bool copy);
    static bool DeleteByProducts(const std::string& file);
    static bool CopyByProducts(const std::string& target, const std::string& source);
    static bool UnlockByProducts(const std::string& file);
    static bool AcceptTypesetName(const std::string& candidate, const std::string& outputExtension);
    // The printer setting text: "index,<blank>device,driver,port".
    static std::string FormatPrinterSetting(int passIndex, const std::string& device, const std::string& driver, const std::string& port);
    // Read back: the pass index (0 when none) and the device name.
    static int ParsePrinterSetting(const std::string& text, std::string& device);
    // The formatter index of the document's typesetting name for a kind and
    // set (1 when the list has none).
    int FormatterIndex(bool pdf, int set);
    // Writes a typesetting file in a code page: the multibyte converter
    // (program (1324, 1325), its fixed arguments (1324, 1326) one per
    // instance) with -i input -o output -cp codePage, waited for. False,
    // and nothing run, for an empty path, a missing input, or an empty or
    // invalid code page.
    bool RunMultibyteConverter(const std::string& codePage, const std::string& input, const std::string& output);
    // The TeX error the last formatter run left in its log, if any.
    const std::string& LastTexError() const { return lastTexError_; }
    // The exit code of the last run that ended by itself (a helper such as
    // BibTeX ends with a nonzero code when it found a fault).
    int LastExitCode() const { return lastExitCode_; }
    // The file the last typesetting made ("" when it made none).
    const std::string& LastOutput() const { return lastOutput_; }

private:
    std::string Setting(int section, int key, int instance = 0);
    int IntSetting(int section, int key, int fallback);
    bool RunOne(const std::string& commandLine, const std::string& title, const std::string& workingFolder);
    bool ReportTexErrors(const std::string& typesetFile);

    TypesetDocument& document_;
    TypesetHost host_;
    std::string lastTexError_;
    int lastExitCode_ = 0;
    std::string lastOutput_;
};

// The settings with the factory definitions of the passes beneath them:
// what the store lacks is answered from the built-in definitions (pdflatex
// and latex as formatters, the desktop's opener as previewer, bibtex and
// makeindex).
class FactoryPassSettings : public PassSettings {
public:
    explicit FactoryPassSettings(PassSettings* store = nullptr) : store_(store) {}
    bool Read(int section, int key, int instance, std::string& out) override;
    bool Write(int section, int key, int instance, const std::string& text) override;
    bool ReadNamed(int section, const std::string& name, std::string& out) override;
    std::vector<std::pair<int, std::string>> Instances(int section, int key) override;
    void DeleteAll(int section, int key) override;

private:
    PassSettings* store_;
    std::vector<std::tuple<int, int, int, std::string>> written_;
};

}  // namespace lw::typeset
