// The item views of the kinds that have a form of their own: each shows
// the parameters of one item in the controls that suit them (dimension
// edits, colour and font buttons, a multi-line component list) and stores
// them back on save. An item of another kind handed to one of them is
// refused as no item: the view is disabled and stores nothing.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>
#include <string>

#include "ItemControls.h"
#include "ItemFormView.h"
#include "StyleItem.h"
#include "ValueEdits.h"

class CRule;
class CShellDescriptor;
class CStyleVariable;
class CTextTag;
class CDisplayElement;
class CDocumentVariable;
class CVertMaterial;

// The view for an item kind, or none when the kind has no view of its own.
CWYRFormView* CreateItemKindView(int kind);

class CVRule : public CWYRFormView {
public:
    CVRule();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    CRule* Rule() const { return rule_; }

    DimEdit length;
    DimEdit height;
    DimEdit shift;
    CColorControl color;

private:
    CRule* rule_ = nullptr;
};

class FVShell : public CWYRFormView {
public:
    FVShell();
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    CShellDescriptor* Shell() const { return shell_; }
    // The quick element button: a new document variable and display
    // element; the variable's name goes on a new last line of the list.
    void OnQuickElement();
    // Entering the list shows the text of the last load or quick element.
    void OnListFocus();

    QPlainTextEdit* list = nullptr;
    QPushButton* quickElement = nullptr;
    std::string m_strList;

private:
    CShellDescriptor* shell_ = nullptr;
};

class CVStyVar : public CWYRFormView {
public:
    CVStyVar();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    CStyleVariable* Variable() const { return variable_; }

    QLineEdit* value = nullptr;

private:
    CStyleVariable* variable_ = nullptr;
};

class CVTextTag : public CWYRFormView {
public:
    CVTextTag();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT Preview(WPARAM wParam, LPARAM lParam) override;
    CTextTag* Tag() const { return tag_; }
    // The lines of the sample document the preview typesets.
    static std::string SampleText(const std::string& tagName);

    CFontControl font;
    CColorControl color;

private:
    // Shows the font, and with press, opens the font dialog on it.
    void EditFont(bool press);
    CTextTag* tag_ = nullptr;
};

class CVDisplay : public CWYRFormView {
public:
    CVDisplay();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;

    CCompEdit components;
    CParControl paragraph;
    CFontControl font;
    CColorControl color;

private:
    CDisplayElement* element_ = nullptr;
};

class CVDocVar : public CWYRFormView {
public:
    CVDocVar();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;

    QPlainTextEdit* defaultValue = nullptr;
    QLineEdit* tagLabel = nullptr;
    QCheckBox* frontMatter = nullptr;

private:
    CDocumentVariable* variable_ = nullptr;
};

class CVertical : public CWYRFormView {
public:
    CVertical();
    void OnInitialUpdate() override;
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;

    CCompEdit material;

private:
    CVertMaterial* vertical_ = nullptr;
};

// The files loaded before and after the style and the macros they define:
// parameters of the global parameters and of the trailer.
class FVExternals : public CWYRFormView {
public:
    FVExternals();
    LRESULT LoadItem(WPARAM wParam, LPARAM lParam) override;
    LRESULT SaveItem(WPARAM wParam, LPARAM lParam) override;

    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
    QPlainTextEdit* macros = nullptr;
};

// The empty form of the kinds without items of their own.
class CVDummy : public CWYRFormView {
public:
    CVDummy();
    LRESULT LoadItem(WPARAM, LPARAM) override { return 1; }
    LRESULT SaveItem(WPARAM, LPARAM) override { return 1; }
};
