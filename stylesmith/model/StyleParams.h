// Typed parameters of style items and the component lists of generated
// texts. Every parameter reads and writes its own line of the style file
//     \Name{value}
// and its setters mark the open style modified when the stored value changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "StyleItem.h"

// Fixes the frame of the line in Read and Write; derived classes supply only what stands between
// the braces.
class CParameter {
public:
    explicit CParameter(const char* name) : name_(name) {}
    virtual ~CParameter() = default;
    const char* Name() const { return name_; }

    // The common line: the command of this name, "{", the value, "}", blanks.
    void Read(StyleTokenizer& tokenizer);
    void Write(StyleOutput& out);
    // Does nothing for plain values; reference and component list parameters override it to mark
    // the items they point to as used.
    virtual void MarkReferences() {}

protected:
    virtual void ReadValue(StyleTokenizer& tokenizer) = 0;
    virtual void WriteValue(StyleOutput& out) = 0;
    // Protected, so that a parameter is copied as its concrete type and not sliced through the
    // base.
    CParameter(const CParameter&) = default;
    CParameter& operator=(const CParameter&) = default;

private:
    // The pointer alone is kept, so the string must outlive the parameter, as a literal does.
    const char* name_;
};

class CTextParam : public CParameter {
public:
    using CParameter::CParameter;
    void GetValue(std::string& out) const { out = value_; }
    const std::string& Value() const { return value_; }
    void SetValue(const std::string& text);

protected:
    void ReadValue(StyleTokenizer& tokenizer) override;
    void WriteValue(StyleOutput& out) override;

private:
    std::string value_;
};

class CWordParam : public CParameter {
public:
    using CParameter::CParameter;
    void GetValue(std::string& out) const { out = value_; }
    const std::string& Value() const { return value_; }
    void SetValue(const std::string& text);
    // Copies the value only: the parameter keeps its own name and the style is not marked.
    void Assign(const CWordParam& other) { value_ = other.value_; }
    // Stores without marking the document (values the program sets itself).
    void Store(const std::string& word) { value_ = word; }

protected:
    void ReadValue(StyleTokenizer& tokenizer) override;
    void WriteValue(StyleOutput& out) override;

private:
    std::string value_;
};

class CColorParam : public CParameter {
public:
    // The colour is held as plain text and not split into numbers here; this is its value until
    // one is set or read.
    explicit CColorParam(const char* name) : CParameter(name), value_("R:0 G:0 B:0") {}
    void GetValue(std::string& out) const { out = value_; }
    const std::string& Value() const { return value_; }
    void SetValue(const std::string& text);

protected:
    void ReadValue(StyleTokenizer& tokenizer) override;
    void WriteValue(StyleOutput& out) override;

private:
    std::string value_;
};

class CBoolParam : public CParameter {
public:
    using CParameter::CParameter;
    void GetValue(int& out) const { out = value_; }
    bool Value() const { return value_ != 0; }
    void SetValue(int flag);
    void Assign(const CBoolParam& other) { value_ = other.value_; }

protected:
    void ReadValue(StyleTokenizer& tokenizer) override;
    void WriteValue(StyleOutput& out) override;

private:
    // Holds 0 or 1, because SetValue and ReadValue reduce what they are given.
    int value_ = 0;
};

class CNumericParam : public CParameter {
public:
    using CParameter::CParameter;
    void GetText(std::string& out) const { out = FormatStyleNumber(value_); }
    void SetText(const std::string& text);
    // Throws for NaN and for values beyond 1e9 in either direction, and therefore so does Int().
    void GetInt(int& out) const;
    int Int() const
    {
        int v = 0;
        GetInt(v);
        return v;
    }
    // A 32-bit int fits a double exactly, so rounding cannot disturb the comparison in SetNumber.
    void SetInt(int value) { SetNumber(value); }
    double Value() const { return value_; }
    void SetNumber(double value);
    // Stores without marking the document (values the program sets itself).
    void Store(double value) { value_ = value; }
    void Assign(const CNumericParam& other) { value_ = other.value_; }

protected:
    void ReadValue(StyleTokenizer& tokenizer) override;
    void WriteValue(StyleOutput& out) override;

private:
    double value_ = 0;
};

class CDimensionParam : public CParameter {
public:
    using CParameter::CParameter;
    void GetText(std::string& out) const;
    void SetText(const std::string& text);
    void GetValue(double& number, int& unit) const
    {
        number = number_;
        unit = unit_;
    }
    // Takes number and unit together, since neither means anything alone. Subtract fills its
    // scratch copy this way.
    void Assign(const CDimensionParam& other)
    {
        number_ = other.number_;
        unit_ = other.unit_;
    }
    // Changes the stored value in place and, like Subtract, does not mark the style.
    void ConvertTo(int unit);
    void Subtract(const CDimensionParam& other);

protected:
    void ReadValue(StyleTokenizer& tokenizer) override;
    void WriteValue(StyleOutput& out) override;

private:
    double number_ = 0;
    // An index into DimensionUnits, which GetText uses without a range check, so ConvertTo must be
    // given a valid one.
    int unit_ = 0;
};

class CGlueParam : public CParameter {
public:
    using CParameter::CParameter;
    void GetText(std::string& out) const;
    void SetText(const std::string& text);

protected:
    void ReadValue(StyleTokenizer& tokenizer) override;
    void WriteValue(StyleOutput& out) override;

private:
    // Slots 0, 1 and 2 are the base, the plus part and the minus part, each with its unit at the
    // same index below. A zero in slot 1 or 2 means that the part is not written.
    double number_[3] = {0, 0, 0};
    int unit_[3] = {0, 0, 0};
};

// The three reference kinds hold a cell of the style's name map.
class CRefParam : public CParameter {
public:
    using CParameter::CParameter;
    ItemCell GetRef() const { return cell_; }
    // Null in two cases: there is no cell, or the cell holds no item. The cell is followed anew on
    // each call, so an item put into it later is seen without touching the parameter.
    CStyleItem* Item() const { return cell_ ? *cell_ : nullptr; }
    // Like SetName and Assign, this does not mark the style modified.
    void SetRef(ItemCell cell) { cell_ = cell; }
    void SetName(const std::string& name);
    // Both parameters share one cell afterwards, unlike after copy construction of a
    // CParagraphParam.
    void Assign(const CRefParam& other) { cell_ = other.cell_; }
    std::string ItemName() const { return Item() ? Item()->Name() : std::string(); }
    void MarkReferences() override
    {
        if (Item()) Item()->MarkUsed();
    }

protected:
    void ReadValue(StyleTokenizer& tokenizer) override;
    void WriteValue(StyleOutput& out) override;
    // Not owned: it belongs to the name map and is usable only as long as that map keeps it.
    ItemCell cell_ = nullptr;
};

class CParagraphParam : public CRefParam {
public:
    using CRefParam::CRefParam;
    // Copy construction gives the copy a private clone of the paragraph.
    CParagraphParam(const CParagraphParam& other);
};

class CFontParam : public CRefParam {
public:
    explicit CFontParam(const char* name);

protected:
    // Differs from the common reading in replacing an unusable name by an id of the style.
    void ReadValue(StyleTokenizer& tokenizer) override;
};

class CPageParam : public CRefParam {
public:
    explicit CPageParam(const char* name);
};

// ---- Components ----------------------------------------------------------------------

class Component {
public:
    // Virtual because lists destroy their components through unique_ptr<Component>.
    virtual ~Component() = default;
    // Keeps the concrete type, which lets ComponentList copy a mixed list without knowing its
    // kinds.
    virtual std::unique_ptr<Component> Clone() const = 0;
    // inQuote tells whether a quote is open at the end of text. Each override must leave it true
    // to what it wrote, because the next component and GetDisplayText rely on it.
    virtual void AppendDisplayText(std::string& text, bool& inQuote) const = 0;
    virtual void WriteSty(StyleOutput&) const {}
};

class TextComponent : public Component {
public:
    explicit TextComponent(std::string text) : text_(std::move(text)) {}
    std::unique_ptr<Component> Clone() const override { return std::make_unique<TextComponent>(text_); }
    void AppendDisplayText(std::string& text, bool& inQuote) const override;
    void WriteSty(StyleOutput& out) const override;
    const std::string& Text() const { return text_; }

private:
    // Held without escapes; WriteSty adds them on the way out.
    std::string text_;
};

class ReferenceComponent : public Component {
public:
    explicit ReferenceComponent(ItemCell cell) : cell_(cell) {}
    // The clone shares the cell, so both refer to the same item.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ReferenceComponent>(cell_); }
    void AppendDisplayText(std::string& text, bool& inQuote) const override;
    void WriteSty(StyleOutput& out) const override;
    CStyleItem* Item() const { return cell_ ? *cell_ : nullptr; }

private:
    ItemCell cell_;
};

class MacroUseComponent : public Component {
public:
    MacroUseComponent(std::string name, std::string argument) : name_(std::move(name)), argument_(std::move(argument)) {}
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MacroUseComponent>(name_, argument_); }
    void AppendDisplayText(std::string& text, bool& inQuote) const override;
    void WriteSty(StyleOutput& out) const override;
    const std::string& MacroName() const { return name_; }
    const std::string& Argument() const { return argument_; }

private:
    std::string name_;
    // Empty for macros without arguments, and also where Read found no opening brace.
    std::string argument_;
};

class LinebreakComponent : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LinebreakComponent>(); }
    void AppendDisplayText(std::string& text, bool& inQuote) const override;
    void WriteSty(StyleOutput& out) const override;
};

// Made by ComponentList::Read for a special character inside quotes, and kept apart from text so
// that WriteSty can use its escape.
class SpecialCharComponent : public Component {
public:
    explicit SpecialCharComponent(char c) : c_(c) {}
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SpecialCharComponent>(c_); }
    void AppendDisplayText(std::string& text, bool& inQuote) const override;
    void WriteSty(StyleOutput& out) const override;
    char Character() const { return c_; }

private:
    char c_;
};

bool IsSpecialCharacter(int c);
bool IsComponentMacro(std::string_view name);
int ComponentMacroArgCount(std::string_view name);
bool IsListedComponentMacro(std::string_view name);
// The returned name belongs to the macro table, so the caller must not free it; null ends the
// walk.
const char* FirstComponentMacro();
const char* NextComponentMacro();

// Owns its components and keeps their order, which matters beyond the sequence itself: neighbours
// share quotes in the display text and decide about escaped blanks in the file.
class ComponentList {
public:
    ComponentList() = default;
    ComponentList(const ComponentList& other);
    ComponentList& operator=(const ComponentList& other);

    void GetDisplayText(std::string& out) const;
    void Parse(const std::string& text);
    // Reads the text as Parse does and keeps nothing: raises the same
    // message for a text that does not read, and marks nothing modified.
    static void Check(const std::string& text);
    void ReadSty(StyleTokenizer& tokenizer);
    void WriteSty(StyleOutput& out) const;
    void MarkReferences() const;
    // Pointers taken from here end with the next Parse, ReadSty or assignment, which replace the
    // components.
    const std::vector<std::unique_ptr<Component>>& Components() const { return items_; }

private:
    // Touches no list, which lets Parse keep the old components when the text does not read and
    // lets Check drop the result.
    static std::vector<std::unique_ptr<Component>> Read(const std::string& text);
    std::vector<std::unique_ptr<Component>> items_;
};

void ParseComponentList(ComponentList& list, const std::string& text);

class CCompListParam : public CParameter {
public:
    using CParameter::CParameter;
    // Clones the components through the copy constructor of ComponentList, so the two parameters
    // can change separately.
    CCompListParam(const CCompListParam&) = default;
    void GetText(std::string& out) const { list_.GetDisplayText(out); }
    void SetText(const std::string& text) { list_.Parse(text); }
    void Assign(const CCompListParam& other) { list_ = other.list_; }
    const ComponentList& List() const { return list_; }
    void MarkReferences() override { list_.MarkReferences(); }

protected:
    // Stops at the closing brace without consuming it, because CParameter::Read expects it next.
    void ReadValue(StyleTokenizer& tokenizer) override { list_.ReadSty(tokenizer); }
    void WriteValue(StyleOutput& out) override { list_.WriteSty(out); }

private:
    ComponentList list_;
};
