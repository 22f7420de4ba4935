// The automatic substitution dialog: the dictionary of names that typing in
// mathematics replaces by stored mathematics. A list of the names, a name
// field and an editing view in which the replacement is typed as
// mathematics; it also switches the feature on and off.
#pragma once

#include <functional>
#include <string>

#include "DlgView.h"

class AutoSubstitutions;
class EngineRequest;
class IniDbase;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CAutoSubstDlg : public CDlgView {
public:
    static constexpr unsigned kList = 6064, kName = 6038, kAdd = 6068, kRemove = 6069, kSwitch = 6104;
    // The document kind of the replacement's view.
    static constexpr std::int32_t kViewKind = 3063;
    // The feature's switch: 1 off, 0 on.
    static constexpr int kSection = 948, kKey = 949;
    static constexpr int kNameLimit = 63, kLongestName = 64, kLongestReplacement = 30000;
    static constexpr unsigned kClose = 4234;

    // setSwitch mirrors the switch in the program (true: off).
    CAutoSubstDlg(LumenwriteView* ownerView, AutoSubstitutions& dictionary, IniDbase* settings, std::function<void(bool off)> setSwitch);

    QListWidget* List() const { return list_; }
    QLineEdit* NameField() const { return name_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveButton() const { return remove_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QCheckBox* SwitchBox() const { return switch_; }

    // The first list item equal to name ignoring case, or -1.
    int FindExact(const std::string& name) const;
    // The view's content as the dictionary keeps it ("$...$"), empty when
    // the view is empty.
    std::string ViewText();
    // A replacement as a paragraph of the view's document (with the
    // header of its first paragraph), and the content of the view's
    // paragraphs (the first one's header in header when asked).
    static std::string ParagraphsOf(const std::string& header, const std::string& replacement);
    static std::string ReplacementOf(const std::string& paragraphs, std::string* header);

    void OnAdd();
    void OnRemove();
    void Refresh();

protected:
    void BuildControls() override;
    bool OnInitDialog() override;
    QWidget* ViewPlaceholder(unsigned index) override;
    void OnEmbeddedChange(unsigned) override { Refresh(); }
    void OnOK() override;

private:
    void OnListSelection();
    void ShowEntry(int index);
    bool AddPending();
    void AfterEdit();

    AutoSubstitutions& dictionary_;
    IniDbase* settings_;
    std::function<void(bool)> setSwitch_;
    bool offAtOpening_ = false;
    bool accept_ = false;
    bool switchChanged_ = false;
    bool fillingFromList_ = false;
    bool refreshing_ = false;
    std::string header_;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QLabel* viewLabel_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* switch_ = nullptr;
};

// Opens the dialogs with editing views that a view's commands ask for;
// false when command is not one of them or the dialog cannot open.
struct ViewDialogServices {
    AutoSubstitutions* substitutions = nullptr;
    IniDbase* settings = nullptr;
    std::function<void(bool off)> setSubstitutionSwitch;
};
// request: the request that asks for the dialog (editing an object), or
// null for the menu command.
bool OpenViewDialog(LumenwriteView& view, unsigned command, const EngineRequest* request, const ViewDialogServices& services);

// The function name dialog for a new function (no request) or the one of
// the request; its result goes to the view.
bool OpenFunctionDialog(LumenwriteView& view, const EngineRequest* request, const ViewDialogServices& services);
