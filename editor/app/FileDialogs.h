// The program's own save dialogs for documents. Save As adds the document's
// code page to write with and a box that saves the document read-only; the
// export dialog asks before it writes over a file and knows the pair of a
// document and its wrapped form. Both refuse a name that belongs to another
// open document, and stay open when they refuse.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QFileDialog>

class FileTypeList;
class IniDbase;
class LumenwriteDoc;
class QCheckBox;
class QComboBox;

// The file dialog of the program: its types from a file-type list, the
// default extension following the chosen type.
class ProgramFileDialog : public QFileDialog {
public:
    // Whether a chosen path belongs to an open document: 1 no, 2 it is an
    // open document, 3/4 its twin is (first path), 5 the twin of another's
    // source is (both paths).
    using RelatedDocumentFinder = std::function<int(const std::string& path, std::string& first, std::string& second)>;

    // typeId: the id of the preselected type of the list.
    ProgramFileDialog(QWidget* parent, const std::string& proposed, FileTypeList& types, int typeId);

    std::string ChosenPath() const;
    // The id of the type at the chosen filter (-1 when none).
    int ChosenTypeId() const;
    // The name typed so far (the dialog's file-name box).
    QString TypedName() const;
    void SetTypedName(const QString& name);

protected:
    // The extension (".tex") of the type at a filter position.
    const std::string& ExtensionAt(size_t index) const { return extensions_[index]; }
    size_t TypeCount() const { return extensions_.size(); }
    int TypeIdAt(size_t index) const { return typeIds_[index]; }
    // The chosen type changed: the default extension follows.
    virtual void TypeChanged(const QString& filter);

private:
    QStringList filters_;
    std::vector<int> typeIds_;
    std::vector<std::string> extensions_;
};

class SaveAsDialog : public ProgramFileDialog {
public:
    // Bits of the options word.
    static constexpr int kCodePageDisabled = 1;  // the list is shown greyed
    static constexpr int kNoCodePage = 2;  // the format has none: only "none" entries, nothing remembered

    // document may be null (nothing is checked against it and no code page
    // kept).
    SaveAsDialog(QWidget* parent, LumenwriteDoc* document, IniDbase* settings, const std::string& proposed, FileTypeList& types, int typeId,
                 int options, RelatedDocumentFinder finder);

    bool ReadOnlyChecked() const;
    QComboBox* CodePages() const { return codePages_; }
    QCheckBox* ReadOnlyBox() const { return readOnly_; }

    void accept() override;

private:
    void FillCodePages();
    // A changed type also changes the extension of the typed name.
    void TypeChanged(const QString& filter) override;
    // Whether the chosen path may be written: true accepts.
    bool NameAccepted(const std::string& path) const;
    // The chosen code page into the document's slot and the settings.
    void StoreCodePage();

    LumenwriteDoc* document_;
    IniDbase* settings_;
    int options_;
    RelatedDocumentFinder finder_;
    QComboBox* codePages_ = nullptr;
    QCheckBox* readOnly_ = nullptr;
};

class ExportFileDialog : public ProgramFileDialog {
public:
    ExportFileDialog(QWidget* parent, LumenwriteDoc* document, const std::string& proposed, FileTypeList& types, int typeId,
                     RelatedDocumentFinder finder);

    // The type to export with: the chosen filter's type when the chosen
    // name has its extension (".html" counts as ".htm"), else the first type
    // of that extension, else the chosen filter's type.
    int SelectedExportType() const;

    void accept() override;

private:
    bool NameAccepted(const std::string& path) const;

    LumenwriteDoc* document_;
    FileTypeList& types_;
    RelatedDocumentFinder finder_;
};
