// The document information sheet: summary, description, print options,
// links and options of a document. The pages edit a private copy of the
// document's properties; the document takes the copy over only on OK.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "PropertySheet.h"

class DocumentProperties;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// What the sheet reads from the document and from the view it was opened in.
struct DocInfoContext {
    DocumentProperties* properties = nullptr;  // the document's own
    std::string path;  // empty for an untitled document
    bool loading = false;
    bool descriptionPage = true;  // false for a document of tag store 1
    int lastClassDialogResult = 0;
    bool hasView = false;
    std::uint32_t viewFlags = 0;  // the view's display flags
    int zoom = 100;  // the view's magnification in per cent
    // Gives the document its window title.
    std::function<void(const std::string&)> setTitle;
};

// The print options value from the page's choices, and back.
struct PrintChoices {
    bool useDefaults = false;  // 6115
    bool useView = false;  // 6114
    bool show[5] = {};  // 6104, 6105, 6106, 6108, 6107 (bits 0-4 cleared when shown)
    bool extra[5] = {};  // 6109-6113 (bits 7-11)
    bool atViewZoom = false;  // 6116 (bit 13)
};
std::uint32_t PrintOptionsFromChoices(const PrintChoices& choices, bool force);
// viewFlags stand for bits 0-4 when the value says to use the view's settings.
PrintChoices ChoicesFromPrintOptions(std::uint32_t value, std::uint32_t viewFlags);

class CDocInfoDlg : public CLWZPropertySheet {
public:
    static constexpr unsigned kCaption = 4227;
    static constexpr int kPageKey = 1245;

    CDocInfoDlg(QWidget* parent, const DocInfoContext& context);
    ~CDocInfoDlg() override;

    // The sheet's OK; when the sheet closes the document's properties take
    // the copy.
    void OnOK() override;
    DocumentProperties& Copy() { return *copy_; }
    const DocInfoContext& Context() const { return context_; }

private:
    DocInfoContext context_;
    std::unique_ptr<DocumentProperties> copy_;
};
