/*
 * Lets the user set up a form field: its type, its name, and a value, picture path or size
 * depending on the type. The dialog edits values_, and one line edit serves both values_.value and
 * values_.picture, with shownType_ telling which of them the text belongs to. ApplyType moves the
 * text over when the type changes and shows the matching controls, UpdateOk gates the OK button,
 * and accept makes the full checks before the dialog closes.
 */
#include "FormFieldDialog.h"

#include "AppAlerts.h"
#include "AsciiText.h"
#include "DialogHelpers.h"
#include "SpinEdit.h"
#include "TextConvert.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include "DialogIds.h"
#include "AlertIds.h"

namespace {

// The type names have consecutive text ids, so type 2 is named by 4628 and the list index is the
// type number.
constexpr unsigned kFirstTypeName = 4626;
constexpr unsigned kHintSize = 6011, kHintPicture = 6012, kHintValue = 6013;
constexpr int kWholeNumbers = 5;

}  // namespace

// Refuses control bytes, 0x7F and the listed punctuation. The unsigned cast lets bytes from 0x80
// up pass, as in UTF-8 letters, even where char is signed. Empty text passes too, so callers that
// need some text must test for that themselves.
bool CFormFieldDlg::IsFieldText(const std::string& text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || std::string("#%\">{}").find(c) != std::string::npos;
    });
}

CFormFieldDlg::CFormFieldDlg(QWidget* parent, bool edit, const Values& values, const std::vector<std::string>& names)
    : QDialog(parent), values_(values)
{
    const DialogTexts texts(dialogid::kFormFieldDlg);
    setWindowTitle(QString::fromStdString(texts.Caption(edit ? 1 : 0, 40)));
    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    type_ = new QComboBox(this);
    type_->setObjectName(QString::number(kTypeCombo));
    for (int i = 0; i < kTypeCount; ++i)
        type_->addItem(QString::fromStdString(GetResText(kFirstTypeName + static_cast<unsigned>(i)).c_str()));
    grid->addWidget(texts.MakeLabel(6020, this, type_), 0, 0);
    grid->addWidget(type_, 0, 1, 1, 2);
    name_ = new QComboBox(this);
    name_->setObjectName(QString::number(kNameCombo));
    name_->setEditable(true);
    name_->setInsertPolicy(QComboBox::NoInsert);
    name_->setMinimumWidth(260);
    for (const std::string& known : names) name_->addItem(QString::fromStdString(known));
    // Set after the items are added, because the first item added to an empty combo box becomes
    // current and would replace the text.
    name_->setEditText(QString::fromStdString(values_.name));
    grid->addWidget(texts.MakeLabel(6021, this, name_), 1, 0);
    grid->addWidget(name_, 1, 1, 1, 2);
    value_ = new QLineEdit(this);
    value_->setObjectName(QString::number(kValueEdit));
    value_->setMaxLength(static_cast<int>(kLongestText));
    grid->addWidget(texts.MakeLabel(6022, this, value_), 2, 0);
    grid->addWidget(value_, 2, 1);
    browse_ = new QPushButton(texts.QText(kBrowse), this);
    browse_->setObjectName(QString::number(kBrowse));
    // Without this, Enter in the dialog could press Browse instead of OK.
    browse_->setAutoDefault(false);
    grid->addWidget(browse_, 2, 2);
    sizeRow_ = new QWidget(this);
    auto* sizeLayout = new QHBoxLayout(sizeRow_);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    size_ = new CSpinEdit(sizeRow_);
    size_->CreateSpinButton(kSizeEdit, this, 6212);
    sizeLayout->addWidget(texts.MakeLabel(kSizeLabel, sizeRow_, size_));
    sizeLayout->addWidget(size_->Holder());
    sizeLayout->addStretch();
    grid->addWidget(sizeRow_, 3, 1, 1, 2);
    column->addLayout(grid);
    const unsigned hintIds[3] = {kHintSize, kHintPicture, kHintValue};
    for (int i = 0; i < 3; ++i) {
        hints_[i] = texts.MakeLabel(hintIds[i], this);
        hints_[i]->setWordWrap(true);
        column->addWidget(hints_[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &CFormFieldDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFormFieldDlg::reject);
    column->addWidget(buttons);

    // An unknown type becomes 0 before it is used as a list index or copied to shownType_.
    if (values_.type < 0 || values_.type >= kTypeCount) values_.type = 0;
    shownType_ = values_.type;
    type_->setCurrentIndex(values_.type);
    // A stored size outside 1..999 starts as 20: 0 and 1000 both become 20, while 999 stays.
    size_->SetRange(1, 999, values_.size >= 1 && values_.size <= 999 ? values_.size : 20, false, 0, kWholeNumbers);
    // The edit must be filled before ApplyType runs, since that stores the edit's text back and an
    // empty edit would wipe the stored value. The signals are connected afterwards, so this setup
    // triggers no slot.
    value_->setText(QString::fromStdString(shownType_ == kPictureType ? values_.picture : values_.value));
    ApplyType();
    connect(type_, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { ApplyType(); });
    connect(name_, &QComboBox::editTextChanged, this, [this] { UpdateOk(); });
    connect(value_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
    name_->setFocus();
}

// Files the text under shownType_, so it must run before shownType_ takes a new type.
void CFormFieldDlg::SaveValueText() { (shownType_ == kPictureType ? values_.picture : values_.value) = value_->text().toStdString(); }

void CFormFieldDlg::ApplyType()
{
    // The typed text stays in the edit across a change of type.
    SaveValueText();
    const std::string typed = value_->text().toStdString();
    // No selection (-1) counts as type 0.
    shownType_ = type_->currentIndex() < 0 ? 0 : type_->currentIndex();
    values_.type = shownType_;
    (shownType_ == kPictureType ? values_.picture : values_.value) = typed;
    const bool picture = shownType_ == kPictureType;
    const bool sized = HasSize(shownType_);
    sizeRow_->setVisible(sized);
    size_->Show(sized);
    hints_[0]->setVisible(sized);
    hints_[1]->setVisible(picture);
    hints_[2]->setVisible(!sized && !picture);
    browse_->setVisible(picture);
    browse_->setEnabled(picture);
    UpdateOk();
    adjustSize();
}

void CFormFieldDlg::UpdateOk()
{
    const bool named = !name_->currentText().isEmpty();
    const bool valued = !value_->text().isEmpty();
    // A type with a size can be confirmed with a name alone; the others need text in the edit as
    // well.
    ok_->setEnabled(named && (HasSize(shownType_) || valued));
}

void CFormFieldDlg::Browse()
{
    SaveValueText();
    // Opens at the path typed so far, or in the last folder used when there is none.
    const QString start = QString::fromStdString(values_.picture.empty() ? values_.folder : values_.picture);
    QFileDialog dialog(this, QString(), start, QStringLiteral("Bitmap Files (*.bmp *.dib)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const std::filesystem::path chosen(dialog.selectedFiles().front().toStdString());
    values_.picture = chosen.string();
    values_.folder = chosen.parent_path().string();
    value_->setText(QString::fromStdString(values_.picture));
    UpdateOk();
}

// Each failed check returns with the dialog still open. Name and size reach values_ only after all
// checks pass, but the edit's text is stored at once because the checks below read it from there.
void CFormFieldDlg::accept()
{
    SaveValueText();
    int size = 0;
    if (HasSize(shownType_) && !size_->GetValue(&size)) {
        size_->ReportOutOfRange(this, kSizeLabel);
        return;
    }
    const std::string name = name_->currentText().toStdString();
    // The length is counted in UTF-8 bytes, so an accented letter may count as two.
    if (name.size() > kLongestText) {
        name_->setFocus();
        return;
    }
    if (name.empty()) return;
    if (!IsFieldText(name)) {
        ShowAlert(AlertWarning, alertid::kBadLinkText);
        name_->setFocus();
        return;
    }
    // This type is refused whatever its name and value.
    if (shownType_ == 3) {
        ShowAlert(AlertWarning, alertid::kTypeNotSupported);
        return;
    }
    // Returns nothing, so "return refuseText();" can report the problem and leave accept in one
    // statement.
    const auto refuseText = [this] {
        ShowAlert(AlertWarning, alertid::kBadLinkText);
        value_->selectAll();
        value_->setFocus();
    };
    if (shownType_ == kPictureType) {
        if (values_.picture.empty()) return;
        if (!IsFieldText(values_.picture)) return refuseText();
        std::error_code error;
        // With the error code argument a missing or unreadable path gives false instead of
        // throwing.
        if (!std::filesystem::is_regular_file(values_.picture, error)) {
            ShowAlert(AlertWarning, alertid::kNoPicture, values_.picture.c_str());
            return;
        }
        // Lower case makes "photo.BMP" acceptable; only the last extension counts, so
        // "photo.bmp.txt" is refused.
        const std::string extension = asciitext::Lowered(std::filesystem::path(values_.picture).extension().string());
        if (extension != ".bmp" && extension != ".dib") {
            ShowAlert(AlertWarning, alertid::kNotBitmap);
            return;
        }
    } else if (shownType_ == 6) {
        // This type may have an empty value, which IsFieldText lets through.
        if (!IsFieldText(values_.value)) return refuseText();
    } else {
        if (values_.value.empty()) return;
        if (!IsFieldText(values_.value)) return refuseText();
    }
    values_.name = name;
    // For a type without a size the local is still 0, so the earlier size is kept.
    if (HasSize(shownType_)) values_.size = size;
    QDialog::accept();
}
