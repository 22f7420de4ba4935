// The formula dialog: a formula's mathematics typed in an editing view
// beside the document and the computation it shows (evaluate, evaluate
// numerically, simplify, factor ...). OK inserts the formula, or changes
// the one it was opened on, through a request to the owner view.
#pragma once

#include <cstdint>
#include <memory>

#include "ComputeOperations.h"
#include "DlgView.h"

class EngineRequest;
class QComboBox;
class QLabel;
class QPushButton;

class CFormulaDlg : public CDlgView {
public:
    static constexpr unsigned kKind = 6136;
    static constexpr std::int32_t kViewKind = 1023;
    // The list of the computations a formula may show.
    static constexpr unsigned kKindList = 10015;
    // Where the kind chosen last is kept.
    static constexpr int kSection = 1304, kKey = 1305;
    // The computation of the list's first entry, chosen when none is.
    static constexpr std::int32_t kFirstComputation = compute::kEvaluate;

    // The computation of a list entry's value (1-5), and back (0: none).
    static std::int32_t ComputationOfEntry(int entry);
    static int EntryOfComputation(std::int32_t code);

    // request: the formula to change (its source in pointer 1, its
    // computation in integer 2), or null for a new one.
    CFormulaDlg(LumenwriteView* ownerView, const EngineRequest* request);
    ~CFormulaDlg() override;

    QComboBox* KindBox() const { return kind_; }
    QPushButton* OkButton() const { return ok_; }
    bool Editing() const { return request_ != nullptr; }
    // Takes the selection's content to start a new formula with.
    void SetSeed(std::unique_ptr<Element> seed);

    bool RunInFrame(bool show, bool titleGiven) override;

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnEmbeddedChange(unsigned index) override;
    void OnOK() override;

private:
    void UpdateOk();
    std::int32_t ChosenComputation() const;

    std::unique_ptr<EngineRequest> request_;
    std::unique_ptr<Element> seed_;
    std::int32_t openingKind_ = 0;
    QComboBox* kind_ = nullptr;
    QLabel* mathLabel_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the formula dialog from view: a new formula (request null), or the
// formula the request describes. False when it cannot open.
bool OpenFormulaDialog(LumenwriteView& view, const EngineRequest* request);
