// Free functions every dialog of the editor uses: showing, hiding and
// enabling lists of controls, placing a window over another, the texts of a
// dialog template, exact combo searches and the character rules for names
// and texts that go into a document. They hold no state.
#pragma once

#include "platform/afx/Afx.h"

#include <QAbstractButton>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>

class QComboBox;
class QListWidget;

// A page's controls by their ids (the object names the dialog templates
// give them): the control of a type, whether a button is checked, and
// checking one. A missing control reads as unchecked and is left alone.
namespace dlgitem {
template <class W> W* Item(QWidget* page, unsigned id) { return page->findChild<W*>(QString::number(id)); }
inline bool Checked(QWidget* page, unsigned id)
{
    auto* box = Item<QAbstractButton>(page, id);
    return box && box->isChecked();
}
inline void Check(QWidget* page, unsigned id, bool on)
{
    if (auto* box = Item<QAbstractButton>(page, id)) box->setChecked(on);
}
}  // namespace dlgitem

// Control id lists end with 0.
int ShowDlgItems(QWidget* dialog, const unsigned* ids);
int HideDlgItems(QWidget* dialog, const unsigned* ids);
int EnableDlgItems(QWidget* dialog, const unsigned* ids, bool enable);

// Moves r (keeping its size) over the owner rectangle: centred when it is
// smaller, else stepped down (or right) into the room the desktop leaves.
void PlaceRectOverWindow(QRect& r, const QRect& owner, const QRect& desktop);

// The caption and control texts of a dialog template of the application's
// resources. Missing template or control: empty texts (Loaded() false).
class DialogTexts {
public:
    explicit DialogTexts(unsigned templateId);
    bool Loaded() const { return loaded_; }
    // Field `field` of the '|'-separated caption (0 inserting, 1 editing),
    // cut to `limit` characters; the whole caption when it has no such field.
    std::string Caption(int field = 0, int limit = 0) const;
    // A control's text as the template gives it ("&" marks the access key).
    std::string Text(unsigned controlId) const;
    QString QText(unsigned controlId) const { return QString::fromStdString(Text(controlId)); }
    // A label showing control id's text, named by the id, whose access key
    // moves to buddy.
    class QLabel* MakeLabel(unsigned controlId, QWidget* parent, QWidget* buddy = nullptr) const;

private:
    afx::DialogTemplate template_;
    bool loaded_ = false;
};

// The size of a bitmap palette of `columns` by `rows` cells of cell pixels,
// with gaps of 4 across and 8 down (the grid's cell size follows from it).
QSize PaletteSize(int columns, int rows, QSize cell);

// Combo search: an item equal to text with its case is preferred, else the
// first match ignoring case; -1 when none.
int FindComboStringCase(const QComboBox& combo, const std::string& text, int start = -1);

int FindListStringCase(const QListWidget& list, const std::string& text, int start = -1);

// The text (the candidate, or the combo's own text when the candidate is
// empty) is new when no item has it with its case; otherwise warning 5170,
// the focus on the combo, false.
bool CheckComboTextIsNew(QComboBox& combo, const std::string& candidate);

// A whole number read from a combo's text: false (value untouched) unless
// the text is exactly the number written in decimal ("7", "-7"; not "007",
// "+7", " 7").
bool ComboInteger(const QComboBox& combo, int& value);
// A radio group that stands for values of a table: the radio of a value (0
// when the table lacks it), and the value of a radio (false with table[0]
// for an index outside the table, also -1 when no radio is checked).
int RadioIndexOfValue(int value, const int* table, int length);
bool ValueOfRadioIndex(int index, const int* table, int length, int& value);

// A window of size `size` at (x, y) from the main frame's top-left corner,
// kept on a screen of `screen` pixels: its new top-left corner.
QPoint PositionOnScreen(QSize size, QPoint offset, QPoint frameTopLeft, QSize screen);

// Names stored in a document: not empty, printable ASCII, none of # $ % ~ \ { }.
bool IsPlainName(const std::string& text);
// Link texts: printable ASCII without # % " > { }; empty only when allowed.
bool IsPlainLinkText(const std::string& text, bool emptyAllowed);
// Free text: not empty, none of the forbidden bytes nor (control set 1) the
// control bytes other than CR, or (set 2) other than TAB, LF and CR. With
// multibyte set and a double-byte code page, a lead byte and its trail byte
// pass unchecked.
bool IsValidText(const std::string& text, const std::string& forbidden, bool multibyte, int controlSet, unsigned codePage = 1252);
