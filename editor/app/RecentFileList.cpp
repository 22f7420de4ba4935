// The recent-file list.
#include "RecentFileList.h"

#include <QAction>
#include <QMenu>

#include <unistd.h>

#include <climits>

#include "FileSpec.h"
#include "FileUtil.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

// The commands of the recent files run from the first one to the first
// one + 15.
constexpr unsigned kMaxCommands = 16;

// Compares parsed file specifications, not raw text, so FileSpec decides what counts as the same
// file.
bool SamePath(const TextString& a, const TextString& b) { return FileSpec(a).Compare(FileSpec(b)) == 0; }

}  // namespace

// Slot i of paths_ and slot i of types_ describe one entry, so the two must always change
// together. A negative size becomes 0, which the other methods take as a list that does nothing.
// The slots start empty: ReadList fills them, Add changes them in memory only, and WriteList
// stores them. The settings pointer is borrowed and may be null.
RecentFileList::RecentFileList(int numberingStart, int section, int key, int size, int maxDisplayLength, IniDbase* settings)
    : numberingStart_(numberingStart), section_(section), key_(key), size_(size > 0 ? size : 0), maxDisplayLength_(maxDisplayLength),
      settings_(settings), paths_(static_cast<size_t>(size_)), types_(static_cast<size_t>(size_))
{}

RecentFileList::~RecentFileList() = default;

void RecentFileList::SetOpenContext(std::function<bool()> mayAdd, std::function<TextString()> openType)
{
    // Both functions are kept and called later, from Add, so whatever they capture must still
    // exist then. Without mayAdd every path is accepted; without openType a new entry gets an
    // empty type.
    mayAdd_ = std::move(mayAdd);
    openType_ = std::move(openType);
}

void RecentFileList::Add(const TextString& path)
{
    if (size_ <= 0 || (mayAdd_ && !mayAdd_())) return;
    int found = -1;
    int firstEmpty = -1;
    for (int i = 0; i < size_ - 1; ++i) {
        if (paths_[static_cast<size_t>(i)].IsEmpty()) {
            firstEmpty = i;
            break;
        }
        if (SamePath(paths_[static_cast<size_t>(i)], path)) {
            found = i;
            break;
        }
    }
    // Copied out now, because the shift below overwrites the slot it comes from.
    TextString type = found >= 0 ? types_[static_cast<size_t>(found)] : TextString();
    // The entries before the found one (or the first empty one, or all but
    // the last) move down one place.
    const int last = found >= 0 ? found : firstEmpty >= 0 ? firstEmpty : size_ - 1;
    // Runs from the bottom up, so that each entry is copied before its slot is overwritten. With
    // A, B, C, D in four slots, adding C stops at slot 2 and gives C, A, B, D; adding a new E to
    // the full list drops D and gives E, A, B, C.
    for (int i = last; i > 0; --i) {
        paths_[static_cast<size_t>(i)] = paths_[static_cast<size_t>(i - 1)];
        types_[static_cast<size_t>(i)] = types_[static_cast<size_t>(i - 1)];
    }
    paths_[0] = path;
    types_[0] = found >= 0 ? type : openType_ ? openType_() : TextString();
}

bool RecentFileList::GetDisplayName(TextString& out, int index, const TextString& currentFolder, bool atLeastName) const
{
    // Emptied first, so a false return leaves no old name behind.
    out.Empty();
    if (index < 0 || index >= size_ || paths_[static_cast<size_t>(index)].IsEmpty()) return false;
    const FileSpec file(paths_[static_cast<size_t>(index)]);
    if (!currentFolder.IsEmpty() && file.GetDirectory().Compare(FileSpec(currentFolder)) == 0) {
        out = file.GetFileName(false).GetText();
        for (int i = 0; i < out.GetLength(); ++i)
            if (out[i] == '\\') out.SetAt(i, '/');
        return true;
    }
    const TextString& path = paths_[static_cast<size_t>(index)];
    // The full path is the fallback: it is used when it fits the display length, and also when the
    // abbreviation fails or comes back empty.
    if (path.GetLength() <= maxDisplayLength_ || !file.Abbreviate(out, maxDisplayLength_, atLeastName) || out.IsEmpty()) {
        out = path;
        return true;
    }
    // The abbreviation writes the system's separators.
    for (int i = 0; i < out.GetLength(); ++i)
        if (out[i] == '\\') out.SetAt(i, '/');
    return true;
}

bool RecentFileList::UpdateMenu(QMenu* menu, unsigned firstCommand, const std::function<QAction*(unsigned)>& actionFor)
{
    if (!menu) return false;
    // The place of the list: the first command's item, or the item of any
    // entry left from the last time.
    QAction* place = nullptr;
    QList<QAction*> old;
    // Items are recognised by the command id in their data, not by text or position; separators
    // and other items without a number there are passed over.
    for (QAction* action : menu->actions()) {
        bool ok = false;
        const unsigned id = action->data().toUInt(&ok);
        if (!ok || id < firstCommand || id >= firstCommand + kMaxCommands) continue;
        if (!place) place = action;
        old.append(action);
    }
    if (!place) return false;
    // Taken before anything is removed. In a menu New, Open, R1, R2, Exit the place is 2; once R1
    // and R2 are gone, index 2 is Exit, and the new items go in before it. If nothing followed the
    // list, the null action makes insertAction append.
    const int at = static_cast<int>(menu->actions().indexOf(place));
    QAction* first = old.front();
    // The first item's own text, shown while the list is empty.
    if (!first->property("lwEmptyText").isValid()) first->setProperty("lwEmptyText", first->text());
    if (size_ <= 0 || paths_[0].IsEmpty()) {
        for (QAction* action : old)
            if (action != first) menu->removeAction(action);
        first->setText(first->property("lwEmptyText").toString());
        first->setEnabled(false);
        return true;
    }
    for (QAction* action : old) menu->removeAction(action);

    // If the working folder can't be read, the folder stays empty and no entry is cut down to its
    // bare name.
    char cwd[PATH_MAX];
    TextString folder(getcwd(cwd, sizeof cwd) ? cwd : "");
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/') folder.AppendChar('/');
    QAction* before = at < menu->actions().size() ? menu->actions().at(at) : nullptr;
    TextString name;
    // The first empty slot ends the loop, which relies on the filled entries standing together at
    // the front.
    for (int i = 0; i < size_ && GetDisplayName(name, i, folder, true); ++i) {
        const unsigned id = firstCommand + static_cast<unsigned>(i);
        QAction* action = actionFor(id);
        // Keeps the number to one digit, for use as the mnemonic: with a numbering start of 0 the
        // first item is 1, the tenth 0 and the eleventh 1 again.
        const int number = (i + 1 + numberingStart_) % 10;
        // The number is put in before the name is joined on, so a percent sign in a file name is
        // not taken for a placeholder.
        action->setText(QStringLiteral("&%1 ").arg(number) + QString::fromUtf8(name.c_str()));
        menu->insertAction(before, action);
    }
    return true;
}

void RecentFileList::ReadList()
{
    if (size_ <= 0 || !settings_) return;
    int kept = 0;
    TextString value, path, type;
    // n numbers the stored values from 1 while kept counts the slots filled, so gaps close: if
    // value 2 of 3 is missing, value 3 lands in slot 1.
    for (int n = 1; n <= size_ && kept < size_; ++n) {
        IniKey key(section_, key_);
        key.SetPart(IniKey::kKey, nullptr, n);
        if (!settings_->ReadValue(key, value, RegistryStore::kHiveUserThenMachine)) continue;
        IniDbase::GetListField(value, 1, path);
        IniDbase::GetListField(value, 2, type);
        // A file gone since the last run drops out, and the later ones
        // move up.
        if (path.IsEmpty() || !FileExists(FileSpec(path))) continue;
        paths_[static_cast<size_t>(kept)] = path;
        types_[static_cast<size_t>(kept)] = type;
        ++kept;
    }
    // Clears what is left, so that reading again over a longer list keeps none of its old entries.
    for (int i = kept; i < size_; ++i) {
        paths_[static_cast<size_t>(i)].Empty();
        types_[static_cast<size_t>(i)].Empty();
    }
}

void RecentFileList::WriteList()
{
    if (size_ <= 0 || !settings_) return;
    // Empty slots are written too, with an empty value, so that a path stored earlier under that
    // number does not come back at the next read.
    for (int n = 1; n <= size_; ++n) {
        IniKey key(section_, key_);
        key.SetPart(IniKey::kKey, nullptr, n);
        TextString value;
        const TextString& path = paths_[static_cast<size_t>(n - 1)];
        if (!path.IsEmpty()) {
            value = path;
            value.AppendChar(',');
            value.Append(types_[static_cast<size_t>(n - 1)]);
        }
        settings_->WriteKey(key, value, 2);
    }
}
