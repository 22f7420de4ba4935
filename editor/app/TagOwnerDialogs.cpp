#include "TagOwnerDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "AppResources.h"
#include "ComputeSettings.h"
#include "SpinEdit.h"
#include "TagPropertyStore.h"
#include "TextConvert.h"
#include "WordList.h"
#include "platform/afx/Afx.h"
#include "DialogIds.h"

using namespace tagappearance;

namespace {

constexpr unsigned kLevelNames = 4275;  // "|"-separated names of the four list levels
constexpr unsigned kLevelLabel = 6178;  // the name of the level field in its message

QString Shown(const TextString& text) { return QString::fromUtf8(text.c_str()); }
TextString Typed(const QString& text) { return TextString(text.toUtf8().constData()); }

template <typename T> T* Item(QWidget* parent, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(parent, id)); }

bool IsHeading(int kind) { return kind == 3 || kind == 4; }

}  // namespace

// ---- Numbering formats and bullets by name -----------------------------------------------------

namespace {

constexpr unsigned kNumberingNames = 4313, kBulletNames = 4314;  // "|word=name|" pairs

// The name shown for a stored word: the one the resources give, else the
// word itself.
QString ListTextName(int property, const TextString& word)
{
    const QStringList pairs = Shown(GetResText(property == kNumberingProperty ? kNumberingNames : kBulletNames)).split('|');
    const QString key = Shown(word) + '=';
    for (const QString& pair : pairs)
        if (pair.startsWith(key) && pair.size() > key.size()) return pair.mid(key.size());
    return Shown(word);
}

}  // namespace

void FillListTextCombo(QComboBox& combo, const TagPropertyStore& store, int property)
{
    combo.setEditable(false);
    const WordList* words = store.WordsOf(property);
    if (!words) return;
    for (int i = 0; i < words->Count(); ++i) {
        TextString word;
        words->Word(word, i);
        if (!word.IsEmpty()) combo.addItem(ListTextName(property, word), Shown(word));
    }
}

void SelectListText(QComboBox& combo, const TextString& word) { combo.setCurrentIndex(word.IsEmpty() ? -1 : combo.findData(Shown(word))); }

TextString ChosenListText(const QComboBox& combo)
{
    return combo.currentIndex() >= 0 ? Typed(combo.currentData().toString()) : TextString();
}

// ---- Owner base ---------------------------------------------------------------------------

bool CTagOwnerBaseDlg::MayOwn(const TagAppearanceEntry& candidate, const TagAppearanceEntry& entry)
{
    if (candidate.IsDefaults()) return false;
    const int kind = entry.Identity().kind;
    if (IsHeading(kind)) return IsHeading(candidate.Identity().kind);
    if (kind >= 5 && kind <= 9) return candidate.TagId() == entry.TagId();
    if (kind == 10) return candidate.Identity().name == entry.Identity().name;
    return false;
}

CTagOwnerBaseDlg::CTagOwnerBaseDlg(unsigned templateId, OwnerValue& owner, const TagAppearanceEntry& entry, TagAppearanceTable& table,
                                   QWidget* parent)
    : QDialog(parent), owner_(owner), entry_(entry)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    if (auto* ok = Item<QPushButton>(this, 1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(this, 2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (auto* hidden = Item<QLabel>(this, kLevelLabel)) hidden->hide();
    flag_ = Item<QCheckBox>(this, 6104);
    owners_ = Item<QComboBox>(this, 6136);
    if (!flag_) flag_ = new QCheckBox(this);
    if (!owners_) owners_ = new QComboBox(this);
    // An owner is one of the tags listed, never a name typed.
    owners_->setEditable(false);
    // The candidates in the table's order, shown by their display names and
    // kept by their internal names.
    for (const TagAppearanceEntry& candidate : table.Entries())
        if (MayOwn(candidate, entry)) owners_->addItem(Shown(candidate.DisplayName()), Shown(candidate.Identity().name));
}

void CTagOwnerBaseDlg::LoadControls()
{
    flag_->setChecked(owner_.ownerFlag != 0);
    owners_->setCurrentIndex(owners_->findData(Shown(owner_.ownerName)));
}

bool CTagOwnerBaseDlg::SaveControls()
{
    owner_.ownerFlag = flag_->isChecked() ? 1 : 0;
    // The store keeps the tag that follows this one under the same name: a
    // name none of the listed tags has (a heading followed by body text) is
    // kept as it is, not erased because the list cannot show it.
    if (owners_->currentIndex() >= 0) owner_.ownerName = Typed(owners_->currentData().toString());
    return true;
}

void CTagOwnerBaseDlg::UpdateControls()
{
    owners_->setEnabled(owners_->count() > 1 && IsHeading(entry_.Identity().kind));
    flag_->setEnabled(entry_.Identity().kind != 12);
}

void CTagOwnerBaseDlg::accept()
{
    if (SaveControls()) QDialog::accept();
}

// ---- Owner and level ------------------------------------------------------------------------

CTagOwnerDlg::CTagOwnerDlg(OwnerValue& owner, const TagAppearanceEntry& entry, TagAppearanceTable& table, QWidget* parent)
    : CTagOwnerBaseDlg(dialogid::kTagOwnerDlg, owner, entry, table, parent)
{
    // The level's label chooses the field built in the place of the edit.
    QLabel* levelLabel = nullptr;
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy() && label->buddy() == afx::GetDlgItem(this, 6038)) levelLabel = label;
    level_ = compsettings::AttachSpin(this, 6038, 6211, 1, 7, owner.level, 1);
    if (levelLabel && level_) levelLabel->setBuddy(level_);
    LoadControls();
    UpdateControls();
}

void CTagOwnerDlg::UpdateControls()
{
    CTagOwnerBaseDlg::UpdateControls();
    if (level_) level_->setEnabled(entry_.Identity().kind == 4);
}

bool CTagOwnerDlg::SaveControls()
{
    CTagOwnerBaseDlg::SaveControls();
    if (!level_ || !level_->isEnabled()) return true;
    int level = 0;
    if (level_->GetValue(&level)) {
        owner_.level = level;
        return true;
    }
    // A bad level typed where the focus is stops the dialog; typed and left
    // for another control it is ignored and the last good level stays.
    if (focusWidget() != level_) return true;
    owner_.level = 0;
    level_->ReportInvalidValue(this, kLevelLabel);
    return false;
}

// ---- Numbering formats and bullets -------------------------------------------------------------

CTagListTextsDlg::CTagListTextsDlg(OwnerValue& owner, ListTextsValue& texts, const ListTextsValue& documentTexts,
                                   const TagAppearanceEntry& entry, TagAppearanceTable& table, const TagPropertyStore& store,
                                   QWidget* parent)
    : CTagOwnerBaseDlg(texts.property == kNumberingProperty ? dialogid::kTagListTextsDlgNumbering : dialogid::kTagListTextsDlgBullets,
                       owner, entry, table, parent),
      texts_(texts), documentTexts_(documentTexts)
{
    ownTexts_ = Item<QCheckBox>(this, 6105);
    levels_ = Item<QComboBox>(this, 6137);
    text_ = Item<QComboBox>(this, 6138);
    if (!ownTexts_) ownTexts_ = new QCheckBox(this);
    if (!levels_) levels_ = new QComboBox(this);
    if (!text_) text_ = new QComboBox(this);
    levels_->setEditable(false);
    const QStringList names = Shown(GetResText(kLevelNames)).split('|');
    for (int level = 1; level <= ListTextsValue::kLevels && level <= names.size(); ++level) levels_->addItem(names[level - 1], level);
    // A format or bullet is one of the store's: the store keeps no other
    // word (one it does not know would be dropped and the later levels
    // would move up).
    FillListTextCombo(*text_, store, texts.property);
    LoadControls();
    UpdateControls();
    connect(levels_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // The text shown goes into the level it was typed for.
        if (SaveControls()) LoadControls();
    });
    connect(ownTexts_, &QCheckBox::clicked, this, [this] { OnOwnTexts(); });
}

void CTagListTextsDlg::LoadControls()
{
    CTagOwnerBaseDlg::LoadControls();
    const QSignalBlocker quiet(ownTexts_);
    ownTexts_->setChecked(!(texts_.inherited & ListTextsValue::kInherited));
    levels_->setCurrentIndex(levels_->findData(currentLevel_));
    SelectListText(*text_, texts_.levelText[currentLevel_ - 1]);
}

bool CTagListTextsDlg::SaveControls()
{
    CTagOwnerBaseDlg::SaveControls();
    texts_.inherited = ownTexts_->isChecked() ? 0 : ListTextsValue::kInherited;
    texts_.levelText[currentLevel_ - 1] = ChosenListText(*text_);
    const int level = levels_->currentIndex() >= 0 ? levels_->currentData().toInt() : 0;
    if (level < 1 || level > ListTextsValue::kLevels) return false;
    currentLevel_ = level;
    return true;
}

void CTagListTextsDlg::UpdateControls()
{
    CTagOwnerBaseDlg::UpdateControls();
    const bool own = ownTexts_->isChecked();
    levels_->setEnabled(own);
    text_->setEnabled(own);
}

void CTagListTextsDlg::OnOwnTexts()
{
    const int before = texts_.inherited;
    SaveControls();
    if (texts_.inherited != before && (texts_.inherited & ListTextsValue::kInherited)) {
        // Back to the document's texts: they are also where own texts start.
        for (int level = 0; level < ListTextsValue::kLevels; ++level) texts_.levelText[level] = documentTexts_.levelText[level];
    }
    UpdateControls();
    LoadControls();
}
