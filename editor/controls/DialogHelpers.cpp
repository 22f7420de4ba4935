/*
 * Small helpers for dialogs: they show, hide or enable controls by id, place windows, read texts
 * from a dialog template, search lists, and check what the user typed. Apart from DialogTexts,
 * whose constructor loads the template that its other methods read, the functions keep no state
 * and can be called in any order.
 */
#include "DialogHelpers.h"

#include "AppAlerts.h"
#include "AppResources.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include <climits>
#include <cstdlib>
#include <string>
#include "AlertIds.h"

namespace {

// The id list must end with 0. Ids without a control in the dialog are skipped, and the result is
// 0 whatever was found.
template <typename Apply> int ForEachItem(QWidget* dialog, const unsigned* ids, Apply apply)
{
    if (!dialog || !ids) return 0;
    for (; *ids != 0; ++ids) {
        if (QWidget* item = afx::GetDlgItem(dialog, *ids)) apply(item);
    }
    return 0;
}

// Tells whether a byte opens a two-byte character in the given code page. Code pages not listed
// are treated as having single bytes only.
bool IsLeadByte(unsigned char byte, unsigned codePage)
{
    switch (codePage) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    case 1361: return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) || (byte >= 0xE0 && byte <= 0xF9);
    default: return false;
    }
}

}  // namespace

int ShowDlgItems(QWidget* dialog, const unsigned* ids)
{
    return ForEachItem(dialog, ids, [](QWidget* item) {
        item->show();
        // Paints at once instead of waiting for the event loop.
        item->repaint();
    });
}

int HideDlgItems(QWidget* dialog, const unsigned* ids)
{
    return ForEachItem(dialog, ids, [](QWidget* item) { item->hide(); });
}

int EnableDlgItems(QWidget* dialog, const unsigned* ids, bool enable)
{
    return ForEachItem(dialog, ids, [enable](QWidget* item) {
        if (item->isEnabled() != enable) {
            item->setEnabled(enable);
            item->update();
        }
    });
}

void PlaceRectOverWindow(QRect& r, const QRect& owner, const QRect& desktop)
{
    auto firstPositive = [](int room) {
        // Tries an eighth of the room, then a quarter, a half and all of it, and takes the first
        // that is not 0: 100 gives 12, 5 gives 1.
        for (int shift = 3; shift >= 0; --shift)
            if ((room >> shift) > 0) return room >> shift;
        return room;
    };
    int dx = (owner.width() - r.width()) >> 1;
    int dy = (owner.height() - r.height()) >> 1;
    // Centring would cover the owner completely, so the window is moved down a little. With owner
    // and window both 400 by 300 at (100, 100) and a desktop 800 high, the room is 400 and the
    // window goes to (100, 150).
    if (dx <= 0 && dy <= 0) {
        // Rectangles in the Windows sense: bottom and right lie outside.
        const int ownerBottom = owner.top() + owner.height(), ownerRight = owner.left() + owner.width();
        const int deskBottom = desktop.top() + desktop.height(), deskRight = desktop.left() + desktop.width();
        int room = deskBottom - owner.top() - r.height();
        dy = room > 0 ? firstPositive(room) : r.height() - ownerBottom;
        if (dy == 0) {
            room = deskRight - owner.left() - r.width();
            dx = room > 0 ? firstPositive(room) : r.width() - ownerRight;
        }
    }
    r.moveTopLeft(QPoint(owner.left() + dx, owner.top() + dy));
}

DialogTexts::DialogTexts(unsigned templateId) { loaded_ = afx::LoadDialogTemplate(GetAppResourceHandle(), templateId, template_); }

// The caption holds several texts separated by bars, counted from 0. For "Add|Edit", field 1 gives
// "Edit", and field 2, which does not exist, falls back to "Add". A limit above 0 cuts the result
// to that many bytes.
std::string DialogTexts::Caption(int field, int limit) const
{
    const std::string& caption = template_.caption;
    std::string result = caption;
    std::size_t start = 0;
    for (int i = 0; i < field; ++i) {
        const std::size_t bar = caption.find('|', start);
        if (bar == std::string::npos) {
            start = std::string::npos;
            break;
        }
        start = bar + 1;
    }
    if (start != std::string::npos) {
        const std::size_t end = caption.find('|', start);
        result = caption.substr(start, end == std::string::npos ? std::string::npos : end - start);
    } else {
        result = caption.substr(0, caption.find('|'));
    }
    if (limit > 0 && static_cast<int>(result.size()) > limit) result.resize(static_cast<std::size_t>(limit));
    return result;
}

std::string DialogTexts::Text(unsigned controlId) const
{
    for (const auto& control : template_.controls)
        if (control.id == controlId) return control.text;
    return {};
}

// The search begins after start, so -1 covers the whole list, and it does not wrap round. An exact
// match beats an earlier one that differs in case: in "red", "Red", looking for "Red" gives 1 and
// "RED" gives 0.
int FindComboStringCase(const QComboBox& combo, const std::string& text, int start)
{
    const QString wanted = QString::fromStdString(text);
    int first = -1;
    for (int i = start + 1; i < combo.count(); ++i) {
        const QString item = combo.itemText(i);
        if (item.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        if (item == wanted) return i;
        if (first < 0) first = i;
    }
    return first;
}

// Follows the same rules as FindComboStringCase, for a list widget.
int FindListStringCase(const QListWidget& list, const std::string& text, int start)
{
    const QString wanted = QString::fromStdString(text);
    int first = -1;
    for (int i = start + 1; i < list.count(); ++i) {
        const QString item = list.item(i)->text();
        if (item.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        if (item == wanted) return i;
        if (first < 0) first = i;
    }
    return first;
}

bool CheckComboTextIsNew(QComboBox& combo, const std::string& candidate)
{
    // An empty candidate means the text now in the combo. The comparison respects case, so "red"
    // is new beside "Red".
    const QString text = candidate.empty() ? combo.currentText() : QString::fromStdString(candidate);
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i) != text) continue;
        ShowAlert(AlertWarning, alertid::kNameUsed, text.toStdString().c_str());
        combo.setFocus();
        return false;
    }
    return true;
}

bool ComboInteger(const QComboBox& combo, int& value)
{
    const std::string text = combo.currentText().toStdString();
    // The longest int, "-2147483648", has 11 characters, and that few cannot overflow a long long,
    // so the range check below is reliable.
    if (text.empty() || text.size() > 11) return false;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Writing the number back and comparing rejects whatever strtoll tolerates, such as "+5",
    // "007", " 5" or "12a". On failure value keeps its old content.
    if (number < INT_MIN || number > INT_MAX || std::to_string(number) != text) return false;
    value = static_cast<int>(number);
    return true;
}

int RadioIndexOfValue(int value, const int* table, int length)
{
    for (int i = 0; i < length; ++i)
        if (table[i] == value) return i;
    // An unknown value selects the first button, so the result does not tell it from a real match
    // at 0.
    return 0;
}

bool ValueOfRadioIndex(int index, const int* table, int length, int& value)
{
    if (length <= 0) return false;
    if (index < 0 || index >= length) {
        // The caller gets the first entry as a usable default along with false; with an empty
        // table value is not touched at all.
        value = table[0];
        return false;
    }
    value = table[index];
    return true;
}

QPoint PositionOnScreen(QSize size, QPoint offset, QPoint frameTopLeft, QSize screen)
{
    int x = offset.x() + frameTopLeft.x();
    int y = offset.y() + frameTopLeft.y();
    // The screen is taken to start at (0, 0). A window 300 wide at x 900 on a screen 1000 wide
    // moves to 700.
    if (x < 0 || x + size.width() > screen.width()) x = x < 0 ? 0 : screen.width() - size.width();
    if (y < 0) y = 0;
    else if (y + size.height() > screen.height()) y = screen.height() - size.height();
    return {x, y};
}

// Bytes above 127 fail, so text with accented letters in UTF-8 is refused.
bool IsPlainName(const std::string& text)
{
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c < 32 || c > 127 || std::string("#$%~\\{}").find(static_cast<char>(c)) != std::string::npos) return false;
    return true;
}

bool IsPlainLinkText(const std::string& text, bool emptyAllowed)
{
    if (text.empty()) return emptyAllowed;
    for (unsigned char c : text)
        if (c < 32 || c > 127 || std::string("#%\">{}").find(static_cast<char>(c)) != std::string::npos) return false;
    return true;
}

// Empty text is never valid. Control set 1 refuses control characters except 13, set 2 also lets 9
// and 10 through, and other sets refuse none.
bool IsValidText(const std::string& text, const std::string& forbidden, bool multibyte, int controlSet, unsigned codePage)
{
    bool ok = !text.empty();
    if (forbidden.empty() && controlSet != 1 && controlSet != 2) return ok;
    auto isControl = [controlSet](unsigned char c) {
        if (c < 1 || c > 31) return false;
        if (controlSet == 1) return c != 13;
        if (controlSet == 2) return c != 9 && c != 10 && c != 13;
        return false;
    };
    for (std::size_t i = 0; ok && i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The second byte of a pair is skipped because it can equal a forbidden character: in code
        // page 932 the pair 0x83 0x5C ends in the code of a backslash.
        if (multibyte && IsLeadByte(c, codePage)) {
            ++i;
            continue;
        }
        if (forbidden.find(static_cast<char>(c)) != std::string::npos || isControl(c)) ok = false;
    }
    return ok;
}

QLabel* DialogTexts::MakeLabel(unsigned controlId, QWidget* parent, QWidget* buddy) const
{
    auto* label = new QLabel(QText(controlId), parent);
    label->setObjectName(QString::number(controlId));
    if (buddy) label->setBuddy(buddy);
    return label;
}

// Each cell takes 4 extra pixels across and 8 down, plus one more gap at the edge: 3 columns and 2
// rows of 10 by 10 cells give 46 by 44.
QSize PaletteSize(int columns, int rows, QSize cell) { return {columns * (cell.width() + 4) + 4, rows * (cell.height() + 8) + 8}; }
