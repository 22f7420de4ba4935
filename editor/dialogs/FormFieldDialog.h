// The form field dialog: a field's type (check box, text field, picture
// button, text area, radio button, push button, answer field), its name,
// its value or picture file, and the size of the fields that have one. The
// caller gives the values before running it and reads them after OK.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class CSpinEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CFormFieldDlg : public QDialog {
public:
    static constexpr unsigned kNameCombo = 6137, kTypeCombo = 6136, kValueEdit = 6038, kSizeEdit = 6039;
    static constexpr unsigned kSizeLabel = 6014, kBrowse = 6068;
    static constexpr int kFirstTypeCode = 4141, kTypeCount = 7, kPictureType = 2;
    static constexpr std::size_t kLongestText = 250;

    struct Values {
        std::string name, value, picture, folder;
        int type = 0;  // index 0-6 (the type code less 4141)
        int size = 20;  // 1-999
    };
    // names: the names the document's fields have already.
    CFormFieldDlg(QWidget* parent, bool edit, const Values& values, const std::vector<std::string>& names);

    const Values& Result() const { return values_; }
    QComboBox* NameCombo() const { return name_; }
    QComboBox* TypeCombo() const { return type_; }
    QLineEdit* ValueEdit() const { return value_; }
    CSpinEdit& SizeEdit() { return *size_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* BrowseButton() const { return browse_; }
    // Which type has a size, a picture, an optional value.
    static bool HasSize(int type) { return type == 3 || type == 6; }
    // No double quote, #, %, >, { or } and no control character.
    static bool IsFieldText(const std::string& text);
    void accept() override;

private:
    // The edit's text to the member of the type shown.
    void SaveValueText();
    void ApplyType();
    void UpdateOk();
    void Browse();

    Values values_;
    int shownType_ = 0;
    QComboBox* name_ = nullptr;
    QComboBox* type_ = nullptr;
    QLineEdit* value_ = nullptr;
    CSpinEdit* size_ = nullptr;
    QWidget* sizeRow_ = nullptr;
    QLabel* hints_[3] = {nullptr, nullptr, nullptr};
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
};
