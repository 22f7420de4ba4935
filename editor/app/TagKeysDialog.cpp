/*
 * Gives function keys, alone or with Shift, Ctrl and Alt, to tags and takes them away again.
 * Picking a tag fills the key list from the store; a key pressed in the capture edit becomes text,
 * and that text change looks up the key's owners. KeyText and KeyCode convert between a key's text
 * and its number, and rows of the key list are parsed back when they are removed. Changes reach
 * the store at once, not on OK. Before the style's keys change, CheckTagFile must agree, and its
 * answer tells the caller whether to make the file read-only again.
 */
#include "TagKeysDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cctype>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "AppAlerts.h"
#include "AppResources.h"
#include "ByteBuffer.h"
#include "ChoiceDialogs.h"
#include "FileUtil.h"
#include "TagPropertyStore.h"
#include "TextConvert.h"
#include "ViewDialogs.h"
#include "platform/afx/Afx.h"
#include "AlertIds.h"
#include "DialogIds.h"

namespace {

constexpr unsigned kTagList = 6064, kKeyList = 6065, kCaptureEdit = 6038;
constexpr unsigned kCtrlName = 6014, kAltName = 6015, kShiftName = 6016, kProgramSuffix = 6013, kStyleSuffix = 6019;
constexpr unsigned kProgramOwner = 6017, kStyleOwner = 6018;
constexpr unsigned kRemove = 6068, kRemoveAll = 6069, kAssignStyle = 6070, kAssignProgram = 6071;
// Switched on and off together by EnableAssignment: the two assign buttons and the owner labels
// mean something only while a usable key is captured.
constexpr unsigned kAssignmentControls[] = {kAssignStyle, kAssignProgram, 6148, 6011, 6012, kProgramOwner, kStyleOwner};
constexpr unsigned kNoOwner = 4254;
// The store's scopes of a key owner search: the style's set, the program's.
constexpr int kFindInStyle = 1, kFindInProgram = 2;
// The kinds of tags that may have keys.
constexpr int kKeyedKinds[] = {1, 3, 4, 5, 6, 7, 8, 9, 0};
constexpr std::uint32_t kCollectFlags = 3;
// KeyCode refuses numbers above this. The F1 to F24 tests in eventFilter cover the same range, so
// the two must change together.
constexpr int kKeyCount = 24;

// Gives null when the control is missing or is of another class, so callers test the result.
template <typename T> T* Item(QWidget* parent, unsigned id) { return qobject_cast<T*>(afx::GetDlgItem(parent, id)); }

// The modifier bits sit above the low byte, which holds the key number less one. F5 with modifier
// value 2 gives 2 * 256 + 5 - 1 = 516; plain F1 gives 0, so 0 is a valid code and "no key" has to
// be -1.
int Code(int modifiers, int key) { return modifiers * 256 + key - 1; }

}  // namespace

CTagKeysDlg::CTagKeysDlg(QWidget* parent, TagPropertyStore& tags) : QDialog(parent), store_(tags)
{
    afx::DialogTemplate layout;
    if (afx::LoadDialogTemplate(GetAppResourceHandle(), dialogid::kTagKeysDlg, layout)) {
        setWindowTitle(QString::fromUtf8(layout.caption.c_str()));
        resize(afx::BuildDialogControls(layout, this));
    }
    // Both buttons only close the dialog. Assignments and removals are already in the store by
    // then, and no copy is kept here to undo them on Cancel.
    if (auto* ok = Item<QPushButton>(this, 1)) connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (auto* cancel = Item<QPushButton>(this, 2)) connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    tagList_ = Item<QListWidget>(this, kTagList);
    keyList_ = Item<QListWidget>(this, kKeyList);
    capture_ = Item<QLineEdit>(this, kCaptureEdit);
    // The words for the modifiers and the two sets come from the dialog's own labels. They must be
    // read before the first FillKeys, which builds its rows from them.
    ctrl_ = Label(kCtrlName);
    shift_ = Label(kShiftName);
    alt_ = Label(kAltName);
    programSuffix_ = Label(kProgramSuffix);
    styleSuffix_ = Label(kStyleSuffix);
    // Without these three controls nothing further is connected, so the handlers that use them
    // unchecked cannot be reached from the buttons.
    if (!tagList_ || !keyList_ || !capture_) return;
    // The keyboard goes to the dialog first: the edit shows the key
    // pressed, not the characters typed.
    capture_->installEventFilter(this);
    ByteBuffer names;
    std::vector<int> ids;
    // The names arrive as one run of zero-terminated strings, in step with ids.
    const int count = store_.CollectTagsByFlags(kKeyedKinds, kCollectFlags, names, ids);
    const char* name = names.GetData();
    for (int i = 0; i < count && name && *name; ++i) {
        // The placeholder entries ("no text tag") are no tags to own keys.
        if (ids[static_cast<std::size_t>(i)] != 0) tagList_->addItem(QString::fromUtf8(name));
        // Steps over the name and its terminator, also for a skipped entry; otherwise names and
        // ids would drift apart.
        name += std::strlen(name) + 1;
    }
    connect(tagList_, &QListWidget::currentRowChanged, this, [this] { FillKeys(); });
    connect(keyList_, &QListWidget::currentRowChanged, this, [this] { EnableRemoval(); });
    connect(capture_, &QLineEdit::textChanged, this, [this] { CaptureChanged(); });
    auto button = [this](unsigned id, auto action) {
        if (auto* b = Item<QPushButton>(this, id)) connect(b, &QPushButton::clicked, this, action);
    };
    button(kAssignStyle, [this] { Assign(kStyleSet); });
    button(kAssignProgram, [this] { Assign(kProgramSet); });
    button(kRemove, [this] { RemoveSelected(); });
    button(kRemoveAll, [this] { RemoveAll(); });
    if (tagList_->count() > 0) {
        tagList_->setCurrentRow(0);
        tagList_->setFocus();
    }
    // When there are tags, setCurrentRow has already filled the keys through its signal. This call
    // covers an empty tag list, where no signal comes and the remove buttons must still be
    // switched off.
    FillKeys();
    CaptureChanged();
}

// An absent label gives an empty string, which KeyCode and the style suffix tests explicitly pass
// over. The const_cast is needed because Item takes a non-const parent.
std::string CTagKeysDlg::Label(unsigned id) const
{
    auto* label = Item<QLabel>(const_cast<CTagKeysDlg*>(this), id);
    return label ? label->text().toStdString() : std::string();
}

std::string CTagKeysDlg::SelectedTag() const
{
    return tagList_ && tagList_->currentItem() ? tagList_->currentItem()->text().toStdString() : std::string();
}

// Undoes Code: 516 splits into modifiers 516 >> 8 = 2 and key (516 & 0xFF) + 1 = 5. Names are
// joined in the fixed order Shift, Ctrl, Alt, so one code gives one text, which Assign relies on
// to find a row already listed.
std::string CTagKeysDlg::KeyText(int code) const
{
    const int modifiers = (code >> 8) & 0xFF, key = (code & 0xFF) + 1;
    std::string text;
    for (const auto& [bit, name] : {std::pair{kShift, &shift_}, std::pair{kCtrl, &ctrl_}, std::pair{kAlt, &alt_}}) {
        if (!(modifiers & bit)) continue;
        if (!text.empty()) text += '+';
        text += *name;
    }
    if (!text.empty()) text += '+';
    return text + "F" + std::to_string(key);
}

// Reads captured text as well as whole list rows. The number is taken from the first digit after
// the last '+', and atoi stops at the first character that is no digit, so a set suffix after the
// number does no harm. Text without a number gives 0 and so -1, as does a number outside 1 to 24.
int CTagKeysDlg::KeyCode(const std::string& text) const
{
    int modifiers = 0;
    for (const auto& [bit, name] : {std::pair{kShift, &shift_}, std::pair{kCtrl, &ctrl_}, std::pair{kAlt, &alt_}})
        if (!name->empty() && text.find(*name) != std::string::npos) modifiers |= bit;
    const std::size_t plus = text.rfind('+');
    std::size_t at = plus == std::string::npos ? 0 : plus + 1;
    while (at < text.size() && !std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    const int key = std::atoi(text.c_str() + at);
    if (key < 1 || key > kKeyCount) return -1;
    return Code(modifiers, key);
}

// Compares the whole code, modifiers included: F4 is refused with Ctrl or Alt but free on its own.
bool CTagKeysDlg::IsReservedKey(int code)
{
    static const int kReserved[] = {Code(0, 1),     Code(kShift, 1), Code(0, 10),    Code(kShift, 10), Code(kCtrl | kShift, 10),
                                    Code(kCtrl, 4), Code(kAlt, 6),   Code(kCtrl, 6), Code(kCtrl, 5),   Code(kAlt, 4)};
    for (int reserved : kReserved)
        if (code == reserved) return true;
    return false;
}

void CTagKeysDlg::FillKeys()
{
    if (!keyList_) return;
    keyList_->clear();
    const std::string tag = SelectedTag();
    if (!tag.empty())
        for (const auto& [set, suffix] : {std::pair{kProgramSet, &programSuffix_}, std::pair{kStyleSet, &styleSuffix_}}) {
            TextString codes;
            if (!store_.KeysForTag(TextString(tag.c_str()), codes, set)) continue;
            const std::string all = codes.c_str();
            // Cuts the list at its commas and skips empty pieces: "3,,516" gives 3 (F4) and 516.
            // For the last piece comma is set to the size, so from passes the end and the loop
            // stops.
            for (std::size_t from = 0; from < all.size();) {
                std::size_t comma = all.find(',', from);
                if (comma == std::string::npos) comma = all.size();
                const std::string one = all.substr(from, comma - from);
                from = comma + 1;
                if (one.empty()) continue;
                // Base 0 lets strtol accept decimal as well as 0x-prefixed codes.
                const int code = static_cast<int>(std::strtol(one.c_str(), nullptr, 0));
                keyList_->addItem(QString::fromStdString(KeyText(code) + *suffix));
            }
        }
    // The refilled list has no current row, so removal is off until the user picks a key.
    EnableRemoval();
}

void CTagKeysDlg::EnableRemoval()
{
    const bool chosen = keyList_ && keyList_->currentRow() >= 0;
    for (unsigned id : {kRemove, kRemoveAll})
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(chosen);
}

void CTagKeysDlg::EnableAssignment(bool on)
{
    for (unsigned id : kAssignmentControls)
        if (QWidget* w = afx::GetDlgItem(this, id)) w->setEnabled(on);
}

bool CTagKeysDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only key events of the capture edit are handled here; everything else takes the normal
    // route.
    if (watched != capture_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const int pressed = key->key();
    // A function key pressed here is the key to assign, not the program's
    // shortcut (F1 would open the help).
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the key on as an ordinary KeyPress, which comes
        // back to this filter and is captured below.
        if (pressed >= Qt::Key_F1 && pressed <= Qt::Key_F24) event->accept();
        return false;
    }
    if (pressed >= Qt::Key_F1 && pressed <= Qt::Key_F24) {
        int modifiers = 0;
        if (key->modifiers() & Qt::ShiftModifier) modifiers |= kShift;
        if (key->modifiers() & Qt::ControlModifier) modifiers |= kCtrl;
        if (key->modifiers() & Qt::AltModifier) modifiers |= kAlt;
        // Setting the text fires CaptureChanged, which shows the owners or, for a reserved key,
        // clears the edit again.
        capture_->setText(QString::fromStdString(KeyText(Code(modifiers, pressed - Qt::Key_F1 + 1))));
        capture_->end(false);
        return true;
    }
    // Tab and Escape keep their work in the dialog.
    if (pressed == Qt::Key_Tab || pressed == Qt::Key_Backtab || pressed == Qt::Key_Escape || pressed == Qt::Key_Return ||
        pressed == Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    // The edit holds one key as a whole, so either key empties it instead of deleting a character.
    // Modifiers pressed alone pass silently, since a function key may follow.
    if (pressed == Qt::Key_Delete || pressed == Qt::Key_Backspace) capture_->clear();
    else if (pressed != Qt::Key_Shift && pressed != Qt::Key_Control && pressed != Qt::Key_Alt && pressed != Qt::Key_Meta)
        QApplication::beep();
    // Swallowing the event keeps typed characters out of the edit.
    return true;
}

void CTagKeysDlg::CaptureChanged()
{
    const std::string text = capture_ ? capture_->text().toStdString() : std::string();
    auto setOwner = [this](unsigned id, const std::string& owner) {
        if (auto* label = Item<QLabel>(this, id)) label->setText(QString::fromStdString(owner));
    };
    const int code = text.empty() ? -1 : KeyCode(text);
    if (code >= 0 && IsReservedKey(code)) {
        // Alt+F4 closes windows: refused without a word.
        if (code != Code(kAlt, 4)) ShowAlert(AlertWarning, alertid::kReservedKey);
        // Clearing fires this method again with empty text; that inner call disables the assign
        // controls and empties the owner labels, so the outer one just returns.
        capture_->clear();
        return;
    }
    if (code < 0) {
        EnableAssignment(false);
        setOwner(kProgramOwner, "");
        setOwner(kStyleOwner, "");
        return;
    }
    const std::string none = GetResText(kNoOwner).c_str();
    // Both sets are asked separately, because a key can have an owner in each. The "no owner" text
    // stands in where a search finds nothing.
    for (const auto& [scope, label] : {std::pair{kFindInStyle, kStyleOwner}, std::pair{kFindInProgram, kProgramOwner}}) {
        TextString owner;
        int kind = 0;
        setOwner(label, store_.TagForKey(code, owner, kind, scope) ? std::string(owner.c_str()) : none);
    }
    EnableAssignment(true);
}

// Asks as little as it can: a writable file passes silently, a missing file or read-only folder is
// refused with an alert, and only a read-only file in a writable folder leads to questions. After
// kGoAheadReadOnlyAgain the caller must set the file back once its store call is done.
int CTagKeysDlg::CheckTagFile()
{
    const FileSpec file = store_.FileName();
    // A style without a file of its own keeps its keys with the document.
    if (file.IsEmpty() || CheckFileAccess(file, kAccessWrite) == kPathOk) return kGoAhead;
    if (CheckFileAccess(file, 0) != kPathOk) {
        ShowAlert(AlertInfo, alertid::kScreenTagFileMissing, file.DisplayText().c_str());
        return kRefused;
    }
    if (!IsFolderWritable(file, true)) {
        ShowAlert(AlertInfo, alertid::kReadOnlyFolder, file.GetFileName(false).GetText().c_str(),
                  file.GetDirectory().DisplayText().c_str());
        return kRefused;
    }
    if (ShowAlert(AlertAskYesNo, alertid::kReadOnlyAsk, file.DisplayText().c_str()) != AlertAnswer::kYes) return kRefused;
    CChoiceDlg choice(this);
    if (RunViewModal(choice) != QDialog::Accepted) return kRefused;
    SetFileWritable(file, kAccessWrite);
    return choice.Answer() == 0 ? kGoAheadReadOnlyAgain : kGoAhead;
}

void CTagKeysDlg::Assign(int set)
{
    const std::string tag = SelectedTag();
    const std::string text = capture_ ? capture_->text().toStdString() : std::string();
    const int code = KeyCode(text);
    if (tag.empty() || code < 0) return;
    int check = kGoAhead;
    // Only the style's set involves the tag file; program keys skip the check.
    if (set == kStyleSet) {
        check = CheckTagFile();
        if (check == kRefused) return;
    }
    store_.AssignKey(TextString(tag.c_str()), code, set);
    if (check == kGoAheadReadOnlyAgain) SetFileWritable(store_.FileName(), 0);
    const QString entry = QString::fromStdString(KeyText(code) + (set == kStyleSet ? styleSuffix_ : programSuffix_));
    // Assigning a key the tag already has must not list it twice.
    bool listed = false;
    for (int i = 0; i < keyList_->count(); ++i)
        if (keyList_->item(i)->text().startsWith(entry, Qt::CaseInsensitive)) listed = true;
    if (!listed) keyList_->addItem(entry);
    // The focus moves first, because clearing the capture runs CaptureChanged, which disables the
    // assign button just clicked.
    tagList_->setFocus();
    capture_->clear();
    EnableRemoval();
}

// Expects a valid row and a file check already made by the caller. The row's text is the only
// record of its key and set, so both are parsed from it; without the style suffix it counts as a
// program key.
void CTagKeysDlg::RemoveRow(int row)
{
    const std::string entry = keyList_->item(row)->text().toStdString();
    const int code = KeyCode(entry);
    const int set = !styleSuffix_.empty() && entry.find(styleSuffix_) != std::string::npos ? kStyleSet : kProgramSet;
    if (code >= 0) store_.RemoveKey(TextString(SelectedTag().c_str()), code, set);
    // takeItem hands ownership to the caller, so the item is deleted here. The row above then
    // becomes current, or the new first row if the first was removed, which lets the user remove
    // keys one after another.
    delete keyList_->takeItem(row);
    if (keyList_->count() > 0) keyList_->setCurrentRow(row > 0 ? row - 1 : 0);
}

void CTagKeysDlg::RemoveSelected()
{
    const int row = keyList_ ? keyList_->currentRow() : -1;
    if (row < 0) return;
    const std::string entry = keyList_->item(row)->text().toStdString();
    const bool style = !styleSuffix_.empty() && entry.find(styleSuffix_) != std::string::npos;
    const int check = style ? CheckTagFile() : kGoAhead;
    if (check == kRefused) return;
    RemoveRow(row);
    if (check == kGoAheadReadOnlyAgain) SetFileWritable(store_.FileName(), 0);
    EnableRemoval();
}

void CTagKeysDlg::RemoveAll()
{
    if (!keyList_ || keyList_->count() == 0) return;
    // One check covers the whole run, so the user is asked at most once, and the file is set back
    // only after the last row is gone.
    const int check = CheckTagFile();
    if (check == kRefused) return;
    while (keyList_->count() > 0) RemoveRow(keyList_->count() - 1);
    if (check == kGoAheadReadOnlyAgain) SetFileWritable(store_.FileName(), 0);
    EnableRemoval();
}
