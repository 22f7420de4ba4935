// Who owns a tag, edited from the tag appearance dialog: the owner flag and
// the owner tag (a tag of the same family chosen from the dialog's tags);
// for a heading also its level, and for a numbered or bulleted list the
// numbering format or bullet of each of its four levels. Each dialog works
// on copies the caller takes back on OK.
#pragma once

#include <QDialog>

#include "TagAppearanceModel.h"

class CSpinEdit;
class QCheckBox;
class QComboBox;

class TagPropertyStore;
class TextString;

// The numbering formats (property 5738) or bullets (5739) the tag store
// knows, offered in a combo box: each shown by a name the author reads and
// kept by the store's word as its item data, so that what is saved is
// always a word the store takes.
void FillListTextCombo(QComboBox& combo, const TagPropertyStore& store, int property);
// Selects the entry of a stored word (none when the store has no such word).
void SelectListText(QComboBox& combo, const TextString& word);
// The stored word of the selected entry; empty when none is selected.
TextString ChosenListText(const QComboBox& combo);

class CTagOwnerBaseDlg : public QDialog {
public:
    CTagOwnerBaseDlg(unsigned templateId, tagappearance::OwnerValue& owner, const tagappearance::TagAppearanceEntry& entry,
                     tagappearance::TagAppearanceTable& table, QWidget* parent);
    // The controls into the values; false (the dialog stays) when one holds
    // what cannot be taken.
    virtual bool SaveControls();
    virtual void LoadControls();
    virtual void UpdateControls();
    void accept() override;

    // Whether a tag can own the tag being edited: headings own headings, an
    // environment or list only its own tag, a kind-10 tag the tag of its own
    // name.
    static bool MayOwn(const tagappearance::TagAppearanceEntry& candidate, const tagappearance::TagAppearanceEntry& entry);

    QCheckBox* FlagBox() const { return flag_; }
    QComboBox* OwnerBox() const { return owners_; }

protected:
    tagappearance::OwnerValue& owner_;
    const tagappearance::TagAppearanceEntry& entry_;
    QCheckBox* flag_ = nullptr;
    QComboBox* owners_ = nullptr;
};

// The owner and, for a heading, its level (1 to 7).
class CTagOwnerDlg : public CTagOwnerBaseDlg {
public:
    CTagOwnerDlg(tagappearance::OwnerValue& owner, const tagappearance::TagAppearanceEntry& entry, tagappearance::TagAppearanceTable& table,
                 QWidget* parent);
    bool SaveControls() override;
    void UpdateControls() override;
    CSpinEdit* LevelEdit() const { return level_; }

private:
    CSpinEdit* level_ = nullptr;
};

// The owner and the level texts of a numbered (template 6444) or bulleted
// (6445) list: its own texts, or the document's while the box is clear.
class CTagListTextsDlg : public CTagOwnerBaseDlg {
public:
    CTagListTextsDlg(tagappearance::OwnerValue& owner, tagappearance::ListTextsValue& texts,
                     const tagappearance::ListTextsValue& documentTexts, const tagappearance::TagAppearanceEntry& entry,
                     tagappearance::TagAppearanceTable& table, const TagPropertyStore& store, QWidget* parent);
    bool SaveControls() override;
    void LoadControls() override;
    void UpdateControls() override;

    QCheckBox* OwnTextsBox() const { return ownTexts_; }
    QComboBox* LevelBox() const { return levels_; }
    QComboBox* TextBox() const { return text_; }

private:
    void OnOwnTexts();
    bool Numbering() const { return texts_.property == tagappearance::kNumberingProperty; }

    tagappearance::ListTextsValue& texts_;
    const tagappearance::ListTextsValue& documentTexts_;
    int currentLevel_ = 1;
    QCheckBox* ownTexts_ = nullptr;
    QComboBox* levels_ = nullptr;
    QComboBox* text_ = nullptr;
};
