// The Save As dialog: the file dialog of the program with the document's
// code page to write with and a box that saves the document read-only. It
// refuses a name that belongs to another open document and keeps the code
// page chosen in the document (and, for the next document, in the
// settings).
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

class SaveAsDialog : public QFileDialog {
public:
    // Bits of the options word.
    static constexpr int kCodePageDisabled = 1;  // the list is shown greyed
    static constexpr int kNoCodePage = 2;        // the format has none: only "none" entries, nothing remembered

    // Whether a chosen path belongs to an open document: 1 no, 2 it is an
    // open document, 3/4 its twin is (first path), 5 the twin of another's
    // source is (both paths).
    using RelatedDocumentFinder = std::function<int(const std::string& path, std::string& first, std::string& second)>;

    // document may be null (nothing is checked against it and no code page
    // kept); typeId is the id of the preselected type of the list.
    SaveAsDialog(QWidget* parent, LumenwriteDoc* document, IniDbase* settings, const std::string& proposed,
                 FileTypeList& types, int typeId, int options, RelatedDocumentFinder finder);

    std::string ChosenPath() const;
    int ChosenTypeId() const;
    bool ReadOnlyChecked() const;

    QComboBox* CodePages() const { return codePages_; }
    QCheckBox* ReadOnlyBox() const { return readOnly_; }
    // The name typed so far (the dialog's file-name box).
    QString TypedName() const;
    void SetTypedName(const QString& name);

    void accept() override;

private:
    void FillCodePages();
    void TypeChanged(const QString& filter);
    // Whether the chosen path may be written: true accepts.
    bool NameAccepted(const std::string& path) const;
    // The chosen code page into the document's slot and the settings.
    void StoreCodePage();

    LumenwriteDoc* document_;
    IniDbase* settings_;
    int options_;
    RelatedDocumentFinder finder_;
    QStringList filters_;
    std::vector<int> typeIds_;
    std::vector<std::string> extensions_;
    QComboBox* codePages_ = nullptr;
    QCheckBox* readOnly_ = nullptr;
};
