// The LaTeX class and package options of a document: a sheet over a copy of
// the document's class line with a page for the class options and, for a
// \documentclass line, a page for the packages it loads, plus the small
// dialogs those pages open (the package list as text, the package chooser).
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "PropertySheet.h"

class DocumentClassSpec;
class DocumentProperties;
class IniDbase;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace classsheet {

struct PackageItem {
    std::string options;
    std::string name;
};

// The packages of a text in order: every [options]{name} or {name} group;
// text between groups is ignored, an item without a name does not count.
// Groups are balanced: nested braces (and brackets inside an options group)
// count, a backslash escapes the next character, \verb arguments and "%"
// comments are skipped.
std::vector<PackageItem> ReadPackageItems(const std::string& text);
// The items as [options]{name} or {name}, joined by separator.
std::string WritePackageItems(const std::vector<PackageItem>& items, const std::string& separator);
// The items of the class line's package list.
std::vector<PackageItem> PackagesOf(const DocumentClassSpec& spec);
// The offset of the first bracket or brace without its partner (escaped
// characters and comments left out), or -1 when the text is balanced.
int UnbalancedAt(const std::string& text);

// The offered packages of a package list file: the lines of the section
// whose bracketed name equals className (ignoring case), trimmed at the end,
// empty lines left out. No file or no section: none.
std::vector<std::string> ReadPackageListFile(const std::string& path, const std::string& className);
// The package list file named by the settings (its folder and name); empty
// when either is unset.
std::string PackageListPath(IniDbase* settings);

}  // namespace classsheet

// The class options page: the class name and its options, typed in place or
// picked in the options dialog.
class CClassOpts : public CLWZPropertyPage {
public:
    explicit CClassOpts(DocumentProperties* properties);
    void SetSpec(DocumentClassSpec* spec) { spec_ = spec; }
    void SetProperties(DocumentProperties* properties) { properties_ = properties; }

    void OnInitDialog() override;
    // Options with a bracket or brace without its partner are refused with
    // a message; the text stays as typed.
    bool OnKillActive() override;
    void OnModify();
    QLineEdit* Options() const { return options_; }

private:
    DocumentClassSpec* spec_ = nullptr;
    DocumentProperties* properties_;
    std::string className_;
    QLineEdit* options_ = nullptr;
};

// The packages page: the packages in load order, each with its options.
class CPkgOpts : public CLWZPropertyPage {
public:
    static constexpr std::uint32_t kFlagPackages = 0x20000;
    CPkgOpts();
    void SetSpec(DocumentClassSpec* spec) { spec_ = spec; }
    void SetProperties(DocumentProperties* properties) { properties_ = properties; }

    void OnInitDialog() override;
    void OnOK() override;

    void FillList();
    void ShowSelected();
    void UpdateButtons();
    void MoveUp();
    void MoveDown();
    void AddPackage();
    void RemovePackage();
    void EditAsText();
    void EditOptions();

    QListWidget* List() const { return list_; }
    QLineEdit* Options() const { return options_; }
    bool PackagesFlag() const { return packagesFlag_; }

private:
    void SetPackages(const std::vector<classsheet::PackageItem>& items);
    void Reorder(int selected, bool up);

    DocumentClassSpec* spec_ = nullptr;
    DocumentProperties* properties_ = nullptr;
    bool packagesFlag_ = false;
    QListWidget* list_ = nullptr;
    QLineEdit* options_ = nullptr;
};

class CLaTeXClassDialog : public CLWZPropertySheet {
public:
    static constexpr unsigned kCaption = 4603;
    static constexpr int kPageKey = 1254;
    explicit CLaTeXClassDialog(QWidget* parent = nullptr);
    // Hands the class line to the sheet: the class page, and the packages page for
    // a \documentclass line only.
    void SetClassSpec(DocumentClassSpec* spec);
    void SetDocumentProperties(DocumentProperties* properties);

    CClassOpts* ClassPage() const { return classPage_; }
    CPkgOpts* PackagePage() const { return packagePage_; }

private:
    DocumentProperties* properties_ = nullptr;
    CClassOpts* classPage_ = nullptr;
    CPkgOpts* packagePage_ = nullptr;
};

// Runs the sheet over the document command's copy of the class line
// and the document's information: 1 when it closed with OK.
int RunClassOptionsSheet(QWidget* parent, DocumentClassSpec* spec, DocumentProperties* properties);

// The package list as text, one package a line, and the page's check box.
class CPackageTextDlg : public QDialog {
public:
    CPackageTextDlg(const std::string& text, bool flag, QWidget* parent = nullptr);
    void accept() override;
    const std::string& Text() const { return text_; }
    bool Flag() const { return flag_; }
    QPlainTextEdit* Editor() const { return editor_; }
    QCheckBox* Check() const { return check_; }

private:
    std::string text_;
    bool flag_;
    QPlainTextEdit* editor_ = nullptr;
    QCheckBox* check_ = nullptr;
};

// The packages a package list file offers for the document's class.
class CPackageChooserDlg : public QDialog {
public:
    CPackageChooserDlg(const std::string& className, const std::string& listFile, QWidget* parent = nullptr);
    void accept() override;
    const std::string& Result() const { return result_; }
    QListWidget* List() const { return list_; }

private:
    std::string result_;
    QListWidget* list_ = nullptr;
};
