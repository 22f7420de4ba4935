// The recent-file list of the File menu: each entry keeps, beside the
// file's path, the file type it was opened with, so that reopening it uses
// the same import filter; the list lives in the settings database.
#pragma once

#include <functional>
#include <vector>

#include "TextString.h"

class IniDbase;
class QAction;
class QMenu;

class RecentFileList {
public:
    // numberingStart: added to the item numbers; size: the number of
    // entries (0 or less: the list does nothing).
    RecentFileList(int numberingStart, int section, int key, int size, int maxDisplayLength, IniDbase* settings);
    virtual ~RecentFileList();
    RecentFileList(const RecentFileList&) = delete;
    RecentFileList& operator=(const RecentFileList&) = delete;

    // What the open in progress contributes: whether it may be added, and
    // the file-type text of an entry that is new to the list.
    void SetOpenContext(std::function<bool()> mayAdd, std::function<TextString()> openType);

    // Puts a path at the top (an entry already there moves up and keeps
    // its file type).
    virtual void Add(const TextString& path);
    // Rebuilds the items from firstCommand on in the menu, at the place of
    // the first command's item, with the actions that actionFor gives for
    // their command ids; with an empty list the first item stays, disabled.
    // False when the menu has no such item.
    virtual bool UpdateMenu(QMenu* menu, unsigned firstCommand, const std::function<QAction*(unsigned)>& actionFor);
    virtual void ReadList();
    virtual void WriteList();

    // False for an empty entry. The name alone when the entry lies in
    // currentFolder, else the path shortened to the display length.
    bool GetDisplayName(TextString& out, int index, const TextString& currentFolder, bool atLeastName) const;

    int Size() const { return size_; }
    const TextString& Path(int index) const { return paths_[static_cast<size_t>(index)]; }
    const TextString& FileType(int index) const { return types_[static_cast<size_t>(index)]; }

private:
    int numberingStart_;
    int section_;
    int key_;
    int size_;
    int maxDisplayLength_;
    IniDbase* settings_;
    std::vector<TextString> paths_;
    std::vector<TextString> types_;
    std::function<bool()> mayAdd_;
    std::function<TextString()> openType_;
};
