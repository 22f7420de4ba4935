// The citation dialog: the key of a bibliography item, typed or picked
// from the document's items, and an optional remark typed in an editing
// view beside it. OK inserts the citation (or changes the one it was opened
// on) through a request to the owner view.
#pragma once

#include <memory>
#include <string>

#include "DlgView.h"

class EngineRequest;
class QComboBox;
class QLabel;
class QPushButton;

class CCitationDlg : public CDlgView {
public:
    static constexpr unsigned kKey = 6136;
    // The document kind of the remark's view.
    static constexpr std::int32_t kViewKind = 4227;
    // Where its frame's position is kept.
    static constexpr int kSection = 1162;
    // The kind of the document's bibliography items.
    static constexpr std::uint32_t kItemKind = 2;

    CCitationDlg(LumenwriteView* ownerView, int section, bool editing);

    // Before the run: the key the combo shows.
    void SetKeyText(const std::string& key) { key_ = key; }
    bool Editing() const { return editing_; }
    QComboBox* KeyBox() const { return combo_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    // The remark's view content as plain text, without trailing white space.
    std::string RemarkText();
    // The request OK executes; null (after the alert) when the key is refused.
    std::unique_ptr<EngineRequest> MakeRequest();
    // The remark as the first content of its view (a paragraph of the
    // view's document holding the text).
    static std::string RemarkParagraph(const std::string& header, const std::string& remark);

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnOK() override;

private:
    void FillKeys();
    void UpdateOk();

    int section_;
    bool editing_;
    bool filled_ = false;
    std::string key_;
    QComboBox* combo_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* remarkLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the citation dialog from view: a new citation (request null), or the
// one that request describes (key in text 2, remark in text 3). False when
// it cannot open.
bool OpenCitationDialog(LumenwriteView& view, const EngineRequest* request);
