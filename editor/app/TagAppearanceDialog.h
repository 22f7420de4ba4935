// The tag appearance dialog: the author picks a tag of the document (or the
// document-wide defaults), picks what to change (its font, its paragraph,
// the font of its mathematics, one of its element fonts or spacings) and
// edits it in a small dialog. OK applies the changes to the document's tag
// store; Save also writes them into the document's screen-tag file.
#pragma once

#include <QDialog>

#include <memory>

#include "TagAppearanceModel.h"

namespace tagappearance {
class ValueMaskBinder;
}

class CColorCombo;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TagPropertyStore;

class CTagAppearanceDlg : public QDialog {
public:
    CTagAppearanceDlg(TagPropertyStore& store, QWidget* parent = nullptr);
    ~CTagAppearanceDlg() override;

    // The tag shown first (its display name); the first listed tag when the
    // name is not among them.
    void SetListSelection(const TextString& name);
    // The document's style base (document information slot 32): Save is
    // offered only when the screen tag file's path holds every character of
    // it and it is not the style editor's own base.
    void SetStyleBase(const TextString& styleBase);
    bool MaySave() const { return maySave_; }
    // Set after a save or a revert: the document takes the store's state even
    // when the dialog then closes with Cancel.
    bool Applied() const { return applied_; }

    tagappearance::TagAppearanceTable& Table() { return *table_; }
    tagappearance::TagAppearanceEntry* Current() { return current_; }
    // Selects the entry of a display name (the defaults entry selects the
    // defaults scope); false when there is none.
    bool SelectEntry(const TextString& name);
    // Selects a property code (and for the components code, a component) as
    // the author does in the lists; false when the entry offers none such.
    bool ChooseProperty(int code, int component = 0);
    // Opens the dialog of the chosen property on the current entry.
    void OnEdit();
    void OnRestore();
    // Rename: the name shown for the current tag, asked in the name dialog.
    void OnRename();
    // New: a copy of the current text tag or heading under a name asked in
    // the name dialog; the copy becomes the current tag.
    void OnNewTag();
    // Save into the screen-tag file; true when it was written.
    bool OnSave();
    // Save As: the screen tag file copied to a name chosen in the file
    // dialog, the changes written there, and the store keeps that file.
    bool OnSaveAs();
    // The file Save As made the store's (empty when none): the document is
    // to name it.
    const std::string& NewStyleFile() const { return newStyleFile_; }
    void OnRevertAll();
    void accept() override;

    QListWidget* TagList() const { return tags_; }
    QListWidget* PropertyList() const { return properties_; }
    QListWidget* ChangedList() const { return changed_; }
    QPushButton* Button(unsigned id) const;

private:
    void FillKinds();
    void FillTags();
    void FillProperties();
    void UpdateChanged();
    void UpdateEnabled();
    void OnScope(int scope);
    bool Ask(unsigned hiddenText);
    bool ApplyToStore(bool write);
    // After a save: the changes are the file's, the document takes the state.
    void Saved();

    TagPropertyStore& store_;
    std::unique_ptr<tagappearance::TagAppearanceTable> table_;
    tagappearance::TagAppearanceEntry* current_ = nullptr;
    TextString listSelection_;
    int scope_ = 0;
    bool applied_ = false;
    bool maySave_ = true;
    std::string newStyleFile_;
    QRadioButton* tagScope_ = nullptr;
    QRadioButton* defaultsScope_ = nullptr;
    QComboBox* kinds_ = nullptr;
    QListWidget* tags_ = nullptr;
    QListWidget* properties_ = nullptr;
    QComboBox* components_ = nullptr;
    QListWidget* changed_ = nullptr;
    QLineEdit* path_ = nullptr;
};

// The name shown for a tag: not empty, without "!", and not the name or
// alias of another tag.
class CTagNameDlg : public QDialog {
public:
    CTagNameDlg(const tagappearance::TagAppearanceEntry& entry, tagappearance::TagAppearanceTable& table, QWidget* parent = nullptr);
    // For New: the name must be another tag's neither; the starting tag's
    // own name is kept (nothing is made).
    void AskForNewTag() { forNewTag_ = true; }
    void accept() override;
    TextString Name() const;
    QLineEdit* Edit() const { return edit_; }

private:
    const tagappearance::TagAppearanceEntry& entry_;
    tagappearance::TagAppearanceTable& table_;
    QLineEdit* edit_ = nullptr;
    bool forNewTag_ = false;
};

// The font of a tag (or of its mathematics, or of one of its elements):
// face, style, size and colour, a sample of the text in that font, and the
// list of what the tag defines itself: an unticked attribute is inherited
// from the document defaults (shown, not editable), and a box beside each
// marks it unset. A mathematics font has no colour. The dialog edits a
// copy; Font() is the edited font.
class CTagFontDlg : public QDialog {
public:
    // Where the font's attributes come from when they are not its own: the
    // base (the defaults' font of the same place), the font that unset
    // attributes follow (may be null), the document's weights and slants for
    // the sample (null: no sample), whether the font is the defaults' own
    // (it inherits nothing) and the sample's background (0x80000000: white).
    struct Context {
        const tagappearance::FontValue* base = nullptr;
        const tagappearance::FontValue* unsetFrom = nullptr;
        const tagappearance::DocumentValue* document = nullptr;
        bool defaults = false;
        std::int32_t background = static_cast<std::int32_t>(0x80000000u);
        // The entry whose font it is, named in the caption (null: none).
        const tagappearance::TagAppearanceEntry* entry = nullptr;
    };
    CTagFontDlg(const tagappearance::FontValue& font, const Context& context, QWidget* parent = nullptr);
    ~CTagFontDlg() override;
    void accept() override;
    const tagappearance::FontValue& Font() const { return font_; }
    QComboBox* FaceBox() const { return face_; }
    QComboBox* StyleBox() const { return style_; }
    QLineEdit* SizeEdit() const { return size_; }
    CColorCombo* ColourBox() const { return colour_; }
    QListWidget* CheckList() const { return checks_; }
    QWidget* Sample() const { return sample_; }
    // The unset box of an attribute bit of FontValue.
    QCheckBox* UnsetBox(int bit) const;

    // The style list's index of a weight and slant class, and back.
    static int StyleIndex(int weight, int slant);
    static void StyleFromIndex(int index, std::int32_t& weight, std::int32_t& slant);

private:
    // The controls of the font's own attributes into the font; false when
    // the size cannot be taken.
    bool ReadControls();
    void WriteControls();
    // The styles the font may take: all four while it defines both weight
    // and slant, the two that keep the inherited one otherwise.
    void FillStyles();
    void UpdateEnabled();
    void Changed();

    tagappearance::FontValue font_;
    Context context_;
    bool math_;
    QComboBox* face_ = nullptr;
    QComboBox* style_ = nullptr;
    QLineEdit* size_ = nullptr;
    CColorCombo* colour_ = nullptr;
    QListWidget* checks_ = nullptr;
    QWidget* sample_ = nullptr;
    QString sampleText_;
    std::unique_ptr<tagappearance::ValueMaskBinder> binder_;
    bool writing_ = false;
};

// Runs the tag appearance dialog over the view's document; true when the
// document's tags changed (OK, or a save or revert inside).
class LumenwriteView;
bool RunTagAppearance(LumenwriteView& view, const TextString& caretTag);
// The document's views lay out and draw again with the tag store's state.
class LumenwriteDoc;
void RedrawWithTags(LumenwriteDoc& document);
