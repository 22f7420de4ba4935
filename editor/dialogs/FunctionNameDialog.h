// The function name dialog: a named mathematical function ("sin", "lim" or
// one of the author's own), whether it takes limits and where they go. The
// author's own names are kept in a list the caller loads from the settings
// and stores back after the dialog, also after Cancel (Add and Remove act at
// once). A new name may also get an automatic substitution, so that typing
// it in mathematics turns into the function.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CFunctionDlg : public QDialog {
public:
    static constexpr unsigned kList = 6064, kNameEdit = 6038, kLimitLike = 6079, kOrdinary = 6080;
    static constexpr unsigned kFirstPlacement = 6081, kPlacementGroup = 6100, kOptionGroup = 6099;
    static constexpr unsigned kAddSubstitution = 6104, kAdd = 6068, kRemove = 6069;
    // Kinds of the author's own functions.
    static constexpr int kOwnOrdinary = 63229, kOwnLimitLike = 63230;
    static constexpr int kFirstBuiltin = 63191, kLastBuiltin = 63228;

    struct Builtin {
        int kind = 0;
        std::string word;  // its control word
    };
    struct Setup {
        bool edit = false;
        std::string name;  // as the function node gives it
        int kind = 0;
        int placement = 0;  // 0 automatic, 1 above and below, 2 beside
        std::vector<Builtin> builtins;
        // The words of the author's ordinary and limit-like kinds.
        std::vector<Builtin> ownKinds;
        // The author's names: "name" or "name,option text".
        std::vector<std::string> ownNames;
        bool rememberNames = true;
        int defaultPlacement = 0;
        std::string lastName, lastOption;
        // Adds an automatic substitution: 0, or the alert to show (5117:
        // the name has one already).
        std::function<unsigned(const std::string& name, const std::string& text)> addSubstitution;
    };

    CFunctionDlg(QWidget* parent, Setup setup);

    std::string Name() const { return name_; }
    int Kind() const { return kind_; }
    int Placement() const { return placement_; }
    int Option() const { return option_; }
    // The option text of the chosen option (for the last-used setting).
    std::string OptionText() const;
    const std::vector<std::string>& OwnNames() const { return setup_.ownNames; }
    bool OwnNamesChanged() const { return ownChanged_; }

    QLineEdit* NameEdit() const { return nameEdit_; }
    QListWidget* List() const { return list_; }
    QRadioButton* Radio(unsigned id) const;
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveButton() const { return remove_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QCheckBox* SubstitutionBox() const { return substitution_; }

    // 1 to 29 letters and digits.
    static bool IsValidName(const std::string& name);
    bool IsLimitLike(const std::string& name) const;
    // The built-in kind whose control word is name (the last one), or 0.
    int BuiltinKind(const std::string& name) const;
    std::string WordOfKind(int kind) const;

    void OnAdd();
    void OnRemove();
    void accept() override;

private:
    void OnNameChanged();
    void SetOption(int option);
    int FindInList(const std::string& name) const;
    void AddOwnName(const std::string& name);
    void RemoveOwnName(const std::string& name);
    bool AddSubstitution(const std::string& name, int kind);
    void ListChanged();

    Setup setup_;
    std::string name_;
    int kind_ = 0, placement_ = 0, option_ = 0;
    bool ownChanged_ = false;
    QListWidget* list_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QButtonGroup* placements_ = nullptr;
    QCheckBox* substitution_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* optionGroup_ = nullptr;
    QWidget* placementGroup_ = nullptr;
};
