// Menus, accelerator tables, dialog templates, bitmaps and cursors read
// from the user-interface resource module.
#include "Afx.h"

#include <QComboBox>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace afx {
namespace {

// A bounds-checked reader over one resource's bytes.
class Reader {
public:
    // Keeps the pointer without copying, so the bytes must outlive the reader. Null data is
    // allowed and makes the first read fail.
    Reader(const unsigned char* data, std::uint32_t size) : data_(data), size_(size) {}
    bool Word(std::uint16_t& out)
    {
        // The subtraction is unsigned and would wrap to a huge number if pos_ were beyond size_;
        // the last test covers that case.
        if (!data_ || size_ - pos_ < 2 || pos_ > size_) return Bad();
        // Low byte first: the bytes 0x34, 0x12 give 0x1234.
        out = static_cast<std::uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool Long(std::uint32_t& out)
    {
        std::uint16_t low = 0, high = 0;
        if (!Word(low) || !Word(high)) return false;
        out = low | static_cast<std::uint32_t>(high) << 16;
        return true;
    }
    // The text must have its zero byte inside the resource. Running out of data first is a
    // failure, and out then holds the part read so far.
    bool Text(std::string& out)
    {
        out.clear();
        while (true) {
            if (!data_ || pos_ >= size_) return Bad();
            const char c = static_cast<char>(data_[pos_++]);
            if (!c) return true;
            out += c;
        }
    }
    // The loaders call this last, so that bytes left over after the final item make a resource
    // count as malformed.
    bool AtEnd() const { return pos_ >= size_; }
    bool Ok() const { return ok_; }

private:
    bool Bad()
    {
        ok_ = false;
        return false;
    }
    const unsigned char* data_;
    std::uint32_t size_;
    std::uint32_t pos_ = 0;
    bool ok_ = true;
};

// A missing module or resource yields an empty reader. The callers need no check of their own for
// this, because their first Word call fails.
Reader ResourceReader(lwp::ModuleHandle module, unsigned id, std::uint32_t type)
{
    if (!module) return Reader(nullptr, 0);
    const lwp::ResourceHandle found = lwp::FindResource(module, id, type);
    if (!found) return Reader(nullptr, 0);
    return Reader(lwp::LockResource(lwp::LoadResource(module, found)), lwp::SizeofResource(module, found));
}

// Reads items until one carries kMenuEnd, and calls itself for each pop-up's children. On failure
// out may hold part of a level; LoadMenuTemplate clears it.
bool ReadMenuLevel(Reader& in, std::vector<MenuItemTemplate>& out, int depth)
{
    // The nesting comes from the data, so it is capped to bound the recursion. The top level is
    // depth 0, so depths 0 to 8 are accepted.
    if (depth > 8) return false;
    while (true) {
        MenuItemTemplate item;
        if (!in.Word(item.flags)) return false;
        // A pop-up has no id word: its text follows the flags directly. Reading an id here would
        // put every later read out of step.
        if (!(item.flags & lwp::kMenuPopup) && !in.Word(item.id)) return false;
        if (!in.Text(item.text)) return false;
        // A pop-up's children are stored right after its text, before its next sibling, so they
        // have to be read before the loop goes on.
        if (item.IsPopup() && !ReadMenuLevel(in, item.items, depth + 1)) return false;
        const bool last = (item.flags & lwp::kMenuEnd) != 0;
        // The end mark only describes the storage. It is saved in last and then cleared, so the
        // flags do not depend on an item's position.
        item.flags &= static_cast<std::uint16_t>(~lwp::kMenuEnd);
        out.push_back(std::move(item));
        if (last) return true;
    }
}

// Maps a virtual-key code to Qt's key code, or 0 when there is none, which AccelKeyText turns into
// an empty text. Letters and digits have the same code in both; function keys are offset, so 0x73
// gives F1 + 3, that is F4.
int QtKeyOf(std::uint16_t key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
    if (key >= 0x70 && key <= 0x7B) return Qt::Key_F1 + (key - 0x70);
    switch (key) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    case 0x03: return Qt::Key_Cancel;
    default: return 0;
    }
}

}  // namespace

bool LoadMenuTemplate(lwp::ModuleHandle module, unsigned id, std::vector<MenuItemTemplate>& out)
{
    out.clear();
    Reader in = ResourceReader(module, id, lwp::kResTypeMenu);
    std::uint16_t version = 0, header = 0;
    if (!in.Word(version) || !in.Word(header) || version != 0 || header != 0) return false;
    if (!ReadMenuLevel(in, out, 0) || !in.AtEnd()) {
        out.clear();
        return false;
    }
    return true;
}

bool LoadAccelTable(lwp::ModuleHandle module, unsigned id, std::vector<AccelEntry>& out)
{
    out.clear();
    Reader in = ResourceReader(module, id, lwp::kResTypeAccelerator);
    while (true) {
        std::uint16_t flags = 0, key = 0, command = 0, pad = 0;
        // An entry is four words. The last one is not used but must be read to reach the next
        // entry. A table without an end mark runs out of data here and is refused.
        if (!in.Word(flags) || !in.Word(key) || !in.Word(command) || !in.Word(pad)) {
            out.clear();
            return false;
        }
        out.push_back({static_cast<std::uint16_t>(flags & ~lwp::kAccelEnd), key, command});
        if (flags & lwp::kAccelEnd) return in.AtEnd();
    }
}

std::string AccelKeyText(const AccelEntry& entry)
{
    int key = 0;
    // A virtual key goes through the table, while a plain entry holds a character. Qt's letter
    // codes are the capitals, so "a" (0x61) becomes "A" (0x41); control characters leave key at 0.
    if (entry.flags & lwp::kAccelVirtKey) key = QtKeyOf(entry.key);
    else if (entry.key >= 0x20 && entry.key < 0x7F) key = QChar(entry.key).toUpper().unicode();
    if (!key) return std::string();
    int modifiers = 0;
    if (entry.flags & lwp::kAccelControl) modifiers |= Qt::CTRL;
    if (entry.flags & lwp::kAccelShift) modifiers |= Qt::SHIFT;
    if (entry.flags & lwp::kAccelAlt) modifiers |= Qt::ALT;
    // The portable form does not change with the user's language, so the result can be compared or
    // stored.
    return QKeySequence(modifiers | key).toString(QKeySequence::PortableText).toStdString();
}

bool LoadDialogTemplate(lwp::ModuleHandle module, unsigned id, DialogTemplate& out)
{
    out = DialogTemplate();
    Reader in = ResourceReader(module, id, lwp::kResTypeDialog);
    std::uint16_t version = 0, count = 0;
    if (!in.Word(version) || version != 1) return false;
    // The reads follow the stored order, and the || chain stops at the first that fails, so the
    // operands must not be rearranged.
    if (!in.Word(out.x) || !in.Word(out.y) || !in.Word(out.cx) || !in.Word(out.cy) || !in.Long(out.style) || !in.Text(out.caption) ||
        !in.Word(count)) {
        return false;
    }
    // The count comes from the resource, but nothing is reserved from it. One that is too large
    // simply makes a later read fail.
    for (unsigned i = 0; i < count; ++i) {
        DialogControlTemplate c;
        std::uint16_t x = 0, y = 0, cx = 0, cy = 0;
        if (!in.Word(c.kind) || !in.Word(c.id) || !in.Word(x) || !in.Word(y) || !in.Word(cx) || !in.Word(cy) || !in.Long(c.style) ||
            !in.Text(c.text) || !in.Text(c.className)) {
            out = DialogTemplate();
            return false;
        }
        // Positions are signed but are read as unsigned words: 0xFFFF becomes -1 here.
        c.x = static_cast<std::int16_t>(x);
        c.y = static_cast<std::int16_t>(y);
        c.cx = static_cast<std::int16_t>(cx);
        c.cy = static_cast<std::int16_t>(cy);
        out.controls.push_back(std::move(c));
    }
    return in.AtEnd();
}

// Creates the controls as children of parent, which then owns them, and returns the dialog's size
// in pixels without resizing parent. The order of the template matters, because it decides which
// control a text leads to.
QSize BuildDialogControls(const DialogTemplate& dialog, QWidget* parent)
{
    // Dialog units: a quarter of the font's average character width
    // across, an eighth of its height down.
    const QFontMetrics metrics(parent->font());
    // Kept as a fraction, so that rounding happens once per value: with an average width of 6 a
    // unit is 1.5 pixels, and 25 units give 37.5, rounded to 38.
    const double ux = metrics.averageCharWidth() / 4.0;
    const double uy = metrics.height() / 8.0;
    const auto px = [ux](int v) { return static_cast<int>(v * ux + 0.5); };
    const auto py = [uy](int v) { return static_cast<int>(v * uy + 0.5); };
    // A text with an access key ("Change &to:") hands the focus to the
    // control that follows it in the template; without that partner Qt
    // would show the "&" itself.
    QLabel* waiting = nullptr;
    for (const DialogControlTemplate& c : dialog.controls) {
        const QString text = QString::fromUtf8(c.text.c_str());
        QWidget* w = nullptr;
        switch (c.kind) {
        case lwp::kCtlLeftText:
        case lwp::kCtlRightText:
        case lwp::kCtlCenterText: {
            auto* label = new QLabel(text, parent);
            label->setAlignment(c.kind == lwp::kCtlLeftText    ? Qt::AlignLeft | Qt::AlignVCenter
                                : c.kind == lwp::kCtlRightText ? Qt::AlignRight | Qt::AlignVCenter
                                                               : Qt::AlignCenter);
            w = label;
            break;
        }
        case lwp::kCtlPushButton:
        case lwp::kCtlDefPushButton: {
            auto* button = new QPushButton(text, parent);
            button->setDefault(c.kind == lwp::kCtlDefPushButton);
            w = button;
            break;
        }
        case lwp::kCtlEdit: w = new QLineEdit(parent); break;
        case lwp::kCtlComboBox: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            w = combo;
            break;
        }
        case lwp::kCtlCheckBox: w = new QCheckBox(text, parent); break;
        case lwp::kCtlRadioButton: w = new QRadioButton(text, parent); break;
        case lwp::kCtlGroupBox: w = new QGroupBox(text, parent); break;
        case lwp::kCtlListBox: w = new QListWidget(parent); break;
        default: {
            // A class of the program's own: a push button when it says so,
            // else a labelled placeholder of the control's size.
            if (c.className == "Button") w = new QPushButton(text, parent);
            else w = new QLabel(text, parent);
            break;
        }
        }
        // The decimal id as object name is what GetDlgItem searches for. Ids are unsigned words,
        // so 0xFFFF is found as 65535 and not as -1.
        w->setObjectName(QString::number(c.id));
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Doubled ampersands are removed first, because they stand for a literal one: "Tom &&
            // Jerry" has no access key, "Change &to:" has. A later text with a key replaces the
            // waiting one; a text without a key leaves it waiting.
            if (QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&'))) waiting = label;
        } else if (waiting && c.kind != lwp::kCtlGroupBox) {
            waiting->setBuddy(w);
            waiting = nullptr;
        }
        // A combo box's height in a template includes its drop-down list.
        const int height = c.kind == lwp::kCtlComboBox ? std::max(py(12), w->sizeHint().height()) : py(c.cy);
        w->setGeometry(px(c.x), py(c.y), px(c.cx), height);
    }
    return QSize(px(dialog.cx), py(dialog.cy));
}

QWidget* GetDlgItem(QWidget* parent, unsigned id)
{
    if (!parent) return nullptr;
    // The search also goes into nested children and returns null when no widget has that name.
    return parent->findChild<QWidget*>(QString::number(id));
}

// The resource holds PNG data. Every failure, including bytes that do not decode, ends in a null
// image, so callers test isNull().
QImage LoadBitmapResource(lwp::ModuleHandle module, unsigned id)
{
    if (!module) return QImage();
    const lwp::ResourceHandle found = lwp::FindResource(module, id, lwp::kResTypeBitmap);
    if (!found) return QImage();
    const unsigned char* bytes = lwp::LockResource(lwp::LoadResource(module, found));
    QImage image;
    image.loadFromData(bytes, static_cast<int>(lwp::SizeofResource(module, found)), "PNG");
    return image;
}

bool LoadCursorResource(lwp::ModuleHandle module, unsigned id, QCursor& out)
{
    if (!module) return false;
    const lwp::ResourceHandle found = lwp::FindResource(module, id, lwp::kResTypeCursor);
    if (!found) return false;
    const unsigned char* bytes = lwp::LockResource(lwp::LoadResource(module, found));
    const std::uint32_t size = lwp::SizeofResource(module, found);
    // Four bytes of hot spot come before the PNG data, so anything under five bytes has no image
    // at all.
    if (!bytes || size < 5) return false;
    QImage image;
    if (!image.loadFromData(bytes + 4, static_cast<int>(size - 4), "PNG")) return false;
    // The hot spot is two words, low byte first: 5, 0, 3, 0 means x 5, y 3. Since out is assigned
    // only here, a failed load leaves the caller's cursor as it was.
    out = QCursor(QPixmap::fromImage(image), bytes[0] | bytes[1] << 8, bytes[2] | bytes[3] << 8);
    return true;
}

std::string CommandTipText(lwp::ModuleHandle module, unsigned command)
{
    char buffer[512];
    if (lwp::LoadString(module, command, buffer, sizeof buffer) <= 0) return std::string();
    const std::string text = buffer;
    const size_t newline = text.find('\n');
    // A command's string can hold a long description, a line break and a short tip. "Makes a new
    // document\nNew" gives "New"; a string without a break is its own tip.
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

}  // namespace afx
