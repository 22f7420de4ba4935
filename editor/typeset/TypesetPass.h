// Pass records of the typesetting programs (the formatter, previewers and
// printing programs), their definition texts in the settings, and the
// command lines they make from a PassRequest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lw::typeset {

// What a pass record needs of the settings store: values by (section, key,
// instance) and the values of named keys that variables stand for.
class PassSettings {
public:
    virtual ~PassSettings() = default;
    // False when the value is missing.
    virtual bool Read(int section, int key, int instance, std::string& out) = 0;
    virtual bool Write(int section, int key, int instance, const std::string& text) = 0;
    // The value of the key named name in section; false when missing.
    virtual bool ReadNamed(int section, const std::string& name, std::string& out) = 0;
    // Every instance above 0 of (section, key) with its value, in order.
    virtual std::vector<std::pair<int, std::string>> Instances(int section, int key) = 0;
    // Deletes every value of (section, key), any instance.
    virtual void DeleteAll(int section, int key) = 0;
};

// Pass kinds.
enum PassKind : std::uint16_t { kPrintPass = 1, kPreviewPass = 2, kFormatterPass = 3 };

// Option bits of a print or preview program and of a request.
namespace PassOption {
constexpr int kPageRange = 1;
constexpr int kReverse = 2;
constexpr int kLandscape = 4;
constexpr int kCollate = 8;
constexpr int kCopies = 16;
constexpr int kOutputFile = 32;
constexpr int kFilePort = 64;
}  // namespace PassOption

// The request a command line is built for.
struct PassRequest {
    std::string device;
    std::string driver;
    std::string port;
    std::string inputFile;  // what a previewer or printer reads
    std::string outputFile;  // what a program writes for option 32
    std::string sourceFile;  // the .tex file the formatter reads
    bool indexWanted = false;
    bool pdfOutput = false;
    int requestedOptions = 0;
    int capabilities = 0;
    int copies = 1;
    int firstPage = 1;
    int pageStep = 1;
    int lastPage = 1;

    // mode 0 requested; 1 requested and supported; 2 supported; 3
    // requested but not supported.
    bool TestOption(int bit, int mode) const;
    std::string OutputFileText() const { return TestOption(PassOption::kOutputFile, 0) ? outputFile : std::string(); }
    // The print dialog's choice.
    void SetPrintSettings(const std::string& dev, const std::string& drv, const std::string& prt, int options, int first, int last,
                          int step, int copyCount)
    {
        device = dev;
        driver = drv;
        port = prt;
        requestedOptions = options;
        firstPage = first;
        lastPage = last;
        pageStep = step;
        copies = copyCount;
    }
};

// Settings keys of the pass kinds.
void StorageKeys(int kind, int& section, int& key);
void DefaultKeys(int kind, int& section, int& key);
// The three variable markers (each begins with "%").
std::vector<std::string> VariableMarkers();
// The value of the settings key "IDX_ARG" of the formatter section.
std::string IndexArgument(PassSettings* settings);
// The file-dialog filters of the program and second-file fields.
void ProgramFileFilter(std::string& filter, std::string& extension);
void SecondFileFilter(std::string& filter, std::string& extension);

class TypesetPass {
public:
    TypesetPass(int kind, int id);
    virtual ~TypesetPass() = default;

    virtual std::unique_ptr<TypesetPass> Clone() const = 0;
    virtual int FieldCount() const = 0;
    virtual int SubfieldCount(int field) const = 0;
    virtual bool IsDelimitedField(int field) const = 0;
    virtual bool IsPathField(int field, int sub) const = 0;
    virtual int DefaultIdField() const = 0;
    // Appends the expanded template; returns the characters appended.
    virtual int BuildCommandLine(PassRequest* request, std::string& out) = 0;
    virtual bool NeedsNoProgram(bool& flag) const
    {
        (void)flag;
        return false;
    }
    virtual int OutputKindField() const { return 1; }

    int Kind() const { return kind_; }
    int Id() const { return id_; }
    void SetId(int id) { id_ = id; }
    void SetSettings(PassSettings* settings) { settings_ = settings; }

    // Definition text in and out.
    void LoadDefinition(const std::string& text, bool keepName, int section = 0, bool clearStored = true);
    void SetFields(const std::vector<std::string>& texts, int section = 0, bool clearStored = true);
    bool FormatDefinition(std::string& out, int section = 0);
    bool FormatField(std::string& out, int field, int section);
    bool Save(int section = 0, int key = 0);
    std::string DefaultDefinition();
    bool HasDefaultId() const;
    int DefaultId() const;
    std::string OutputKind() const;

    // Sets one field; with a target, only the target gets the expanded text.
    virtual void SetField(int field, const std::string& text, int section, bool clearStored, std::string* target = nullptr);
    bool GetField(std::string& out, int field, int sub) const;
    bool GetFieldText(std::string& out, int field) const;
    virtual bool WriteFieldPrefix(std::string& out, int field) const
    {
        (void)out;
        (void)field;
        return false;
    }
    void JoinSubfields(int field, const std::vector<std::string>& texts, std::string& out) const;
    static char ChooseDelimiter(const std::string& text);

    void ReexpandFields(int section);
    bool MatchesFields(const std::vector<std::string>& texts, std::uint32_t mask) const;
    std::uint32_t DifferingFields(const TypesetPass& other) const;
    bool IdLess(const TypesetPass& other) const { return id_ < other.id_; }

    const std::string& Value(int field) const { return values_[static_cast<std::size_t>(field)]; }
    const std::string& StoredForm(int field) const { return stored_[static_cast<std::size_t>(field)]; }

protected:
    // Replaces the variables of text; true when any was replaced.
    bool ExpandVariables(std::string& text, int section);
    int Section(int section) const;
    void PushPlaceholder(const std::string& placeholder);
    void PopPlaceholder();
    bool IsPlaceholderOpen(const std::string& placeholder) const;

    int kind_;
    int id_;
    std::vector<std::string> values_;
    std::vector<std::string> stored_;
    std::string open_;
    std::size_t savedLength_ = 0;
    PassSettings* settings_ = nullptr;
};

class FormatterPass : public TypesetPass {
public:
    explicit FormatterPass(int id);
    std::unique_ptr<TypesetPass> Clone() const override;
    int FieldCount() const override { return 11; }
    int SubfieldCount(int field) const override;
    bool IsDelimitedField(int) const override { return false; }
    bool IsPathField(int field, int sub) const override;
    int DefaultIdField() const override { return 10; }
    int BuildCommandLine(PassRequest* request, std::string& out) override;
    bool NeedsNoProgram(bool& flag) const override;
    void SetField(int field, const std::string& text, int section, bool clearStored, std::string* target = nullptr) override;

    bool Title(std::string& out) const { return GetField(out, 2, 0); }
    bool OutputKindText(std::string& out) const { return GetField(out, 1, 0); }
    bool UsesOwnConsole(bool& flag) const;
    std::string CodePage() const { return Value(9); }
};

class PrintPreviewPass : public TypesetPass {
public:
    PrintPreviewPass(int kind, int id);
    std::unique_ptr<TypesetPass> Clone() const override;
    int FieldCount() const override { return 14; }
    int SubfieldCount(int field) const override;
    bool IsDelimitedField(int field) const override { return field == 3; }
    bool IsPathField(int field, int sub) const override;
    int DefaultIdField() const override { return 13; }
    int BuildCommandLine(PassRequest* request, std::string& out) override;
    void SetField(int field, const std::string& text, int section, bool clearStored, std::string* target = nullptr) override;
    bool WriteFieldPrefix(std::string& out, int field) const override;

    bool UsesOwnConsole(bool& flag) const;
    void CopyCapabilities(PassRequest& request) const { request.capabilities = capabilities_; }
    int Capabilities() const { return capabilities_; }
    int OrderFlags() const { return orderFlags_; }
    static char PlaceholderLetter(int field);

private:
    void Expand(const std::string& templ, PassRequest& request, char separator, bool blanks, const std::string& blankSet, std::string& out);

    int orderFlags_ = 2;
    int capabilities_ = 0;
};

// A pass record of a kind (null for another kind).
std::unique_ptr<TypesetPass> MakePass(int kind, int id);

// The command line of a pass as an argument vector, by the same word rules
// as the template: blanks and tabs outside double quotes separate words,
// double quotes group and are dropped.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace lw::typeset
