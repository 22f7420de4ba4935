// The small controls of the item forms and the layout pages: the component
// list edit with its name picker (F2), the buttons that open the font
// dialog, the paragraph sheet and the page layout sheet on a private copy
// of what a reference parameter names, the colour button and the keyed
// choice combos.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

class CColorParam;
class CFontNFSS;
class CFontParam;
class CPageParam;
class CParagraph;
class CParagraphParam;
class CRefParam;
class CStyleItem;
class QLabel;

// The list box of the dialogs and forms; tells its owner when it gains
// the focus.
class StylesmithListBox : public QListWidget {
public:
    explicit StylesmithListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
    void SetFocusGained(std::function<void()> gained) { gained_ = std::move(gained); }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    std::function<void()> gained_;
};

// Fills a list box with the names of the current style's items of a kind,
// anonymous ones ("@...") left out; selects the first entry when an item
// matched. Returns the number of matching items, anonymous ones included.
int FillItemNameList(QListWidget& list, int kind);
// Fills a list box with the listed component macros.
int FillSpecialList(QListWidget& list);

// The lists a component edit offers, as a mask.
enum CompListBits {
    kCompCounter = 0x01,
    kCompDocVariable = 0x02,
    kCompInline = 0x04,
    kCompSpecial = 0x08,
    kCompStyleVariable = 0x10,
    kCompRule = 0x20,
    kCompDisplay = 0x40,
};

class CCompEdit : public QLineEdit {
public:
    explicit CCompEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    void Attach(int mask) { mask_ = mask; }
    int Mask() const { return mask_; }
    void SetInsideDialog(bool inside) { insideDialog_ = inside; }
    // F2: the component list dialog on a copy of the text.
    void OpenDialog();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int mask_ = 0;
    bool insideDialog_ = false;
};

class CCompListDlg : public QDialog {
public:
    // The lists, in the order of the dialog's table.
    enum ListIndex { kCounter, kDocVariable, kInline, kSpecial, kStyleVariable, kRule, kDisplay, kListCount };

    CCompListDlg(CCompEdit* owner, QWidget* parent);
    void SetMask(int mask) { mask_ = mask; }
    // Fills and enables the lists and copies the owner's text (run at the
    // dialog's first showing, and by DoModal).
    void OnInitDialog();
    int DoModal();

    StylesmithListBox* List(int index) { return lists_[index]; }
    CCompEdit* Edit() { return &edit_; }
    int FocusedIndex() const { return focused_; }
    const std::string& PickedText() const { return picked_; }
    void OnListFocus(int index);
    void OnListDoubleClick(int index);

private:
    void OnOK();

    StylesmithListBox* lists_[kListCount] = {};
    CCompEdit edit_;
    std::string picked_;
    int focused_ = -1;
    CCompEdit* owner_;
    int mask_ = 63;
    bool initialized_ = false;
};

// Points a reference parameter at an anonymous copy of what it names,
// unless it names an anonymous item already; returns the item it then
// names.
CStyleItem* MakeReferencePrivate(CRefParam& param);

// After an edit of `copy`, a copy of `original`: every reference of `copy`
// that was made private (an anonymous item in place of the original's) but
// still holds the original's values goes back to the original's item. A
// copy nobody changed must not reach the saved style, nor cut the reference
// off from later changes of the shared item.
void ShareUnchangedReferences(CStyleItem& copy, CStyleItem& original);
// Whether two items of one class would be written with the same parameters.
bool SameParameters(CStyleItem& a, CStyleItem& b);

class CFontControl : public QPushButton {
public:
    explicit CFontControl(QWidget* parent = nullptr);
    void SetTitle(const std::string& title) { title_ = title; }
    // The label that shows the description; none: the button's own face.
    void Attach(QLabel* display);
    void SetParam(CFontParam* param);
    void ShowFont();
    void Store() {}
    CFontNFSS* Item() const { return item_; }
    const std::string& Title() const { return title_; }
    void OnPress();

private:
    CFontParam* param_ = nullptr;
    CFontNFSS* item_ = nullptr;
    QLabel* display_ = nullptr;
    std::string title_ = "Select...";
};

class CParControl : public QPushButton {
public:
    CParControl(const std::string& caption, int kind, int further, int* pointer, QWidget* parent = nullptr);
    void SetCaption(const std::string& caption) { caption_ = caption; }
    void SetCounterItem(CStyleItem* counter) { counter_ = counter; }
    void SetLabelKind(int kind) { further_ = kind; }
    const std::string& Caption() const { return caption_; }
    void Attach(QLabel* display);
    void SetParam(CParagraphParam* param);
    void ShowParagraph();
    void Store() {}
    CParagraph* Item() const;
    void OnPress();

private:
    CStyleItem* counter_ = nullptr;
    std::string caption_;
    int kind_;
    int further_;
    int* pointer_;
    CParagraphParam* param_ = nullptr;
    QLabel* display_ = nullptr;
};

class CPageControl : public QPushButton {
public:
    CPageControl(const std::string& caption, int first, int second, QWidget* parent = nullptr);
    void SetParam(CPageParam* param);
    void OnPress();

private:
    CPageParam* param_ = nullptr;
};

class CColorControl : public QPushButton {
public:
    explicit CColorControl(QWidget* parent = nullptr);
    // The widget the colour is painted on; none: the button itself.
    void Attach(QWidget* swatch);
    void ReadText(CColorParam* param);
    void WriteText();
    unsigned Colour() const { return colour_; }
    void OnPress();
    void PaintSwatch();
    // Reads a colour text: "R:r G:g B:b", each number modulo 256.
    static unsigned ParseColour(const std::string& text);
    static std::string ColourText(unsigned colour);

private:
    QWidget* swatch_ = nullptr;
    unsigned colour_ = 0;
    CColorParam* param_ = nullptr;
};

// What picks a colour (the system's colour dialog by default; tests
// install their own). Returns false when the choice was cancelled.
void SetColourChooser(std::function<bool(QWidget* owner, unsigned& colour)> chooser);

class StylesmithCombo : public QComboBox {
public:
    using Table = std::vector<std::pair<std::string, std::string>>;
    StylesmithCombo(Table table, std::string keyToSelect, QWidget* parent = nullptr);
    void Fill();
    virtual void SelectKey(const std::string& key);
    virtual std::optional<std::string> GetSelectedKey() const;
    virtual std::string GetValue() const = 0;
    virtual void SetValue(const std::string& key) = 0;

protected:
    Table table_;
    std::string keyToSelect_;
};

class CounterAppCombo : public StylesmithCombo {
public:
    explicit CounterAppCombo(QWidget* parent = nullptr);
    std::string GetValue() const override { return GetSelectedKey().value_or(std::string()); }
    void SetValue(const std::string& key) override { keyToSelect_ = key; }
};
