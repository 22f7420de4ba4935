// The target dialog: a target's name (typed or picked from the document's
// keys), its kind and its text, typed in an editing view beside the
// document. OK inserts the target, or changes the one it was opened on,
// through a request to the owner view; a name that another target of the
// document has already is refused.
#pragma once

#include <memory>
#include <string>

#include "DlgView.h"

class EngineRequest;
class QComboBox;
class QLabel;
class QPushButton;

class CTargetDlg : public CDlgView {
public:
    static constexpr unsigned kName = 6136, kKind = 6137;
    // The document kind of the text's view.
    static constexpr std::int32_t kViewKind = 503;
    // Where its frame's position is kept.
    static constexpr int kSection = 1262;
    // The document's list of keys.
    static constexpr std::uint32_t kNameList = 61;
    // The kinds: a plain target (the default) and a defined one.
    static constexpr std::int32_t kPlainTarget = 63268, kDefinedTarget = 63269;

    CTargetDlg(LumenwriteView* ownerView, bool editing);

    // Before the run: the name and kind it opens with.
    void SetOpening(const std::string& name, std::int32_t kind);
    bool Editing() const { return editing_; }
    QComboBox* NameBox() const { return name_; }
    QComboBox* KindBox() const { return kind_; }
    QPushButton* OkButton() const { return ok_; }
    std::int32_t Kind() const;
    // The request OK executes; null (after the alert) when the name is
    // another target's.
    std::unique_ptr<EngineRequest> MakeRequest();

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void FillNames();
    void UpdateOk();

    bool editing_;
    bool filled_ = false;
    std::string opening_;
    std::int32_t openingKind_ = kPlainTarget;
    QComboBox* name_ = nullptr;
    QComboBox* kind_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the target dialog from view: a new target (request null), or the
// one that request describes (kind in integer 1, name in text 2, its text
// as a list in pointer 3). False when it cannot open.
bool OpenTargetDialog(LumenwriteView& view, const EngineRequest* request);
