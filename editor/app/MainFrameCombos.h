// What the main frame's combo boxes hold and where its document windows
// go, apart from the windows themselves.
#pragma once

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

class TagPropertyStore;

namespace framecombos {

// The tag kinds a tag box lists: the text tags (6738), the paragraph,
// verbatim and section tags (6739), the environments (6740).
std::vector<int> TagKindsOfBox(unsigned box);
// The names (aliases where set) a tag box lists, a leading entry first
// where the kind has one.
std::vector<std::string> TagNamesOfBox(const TagPropertyStore& tags, unsigned box);
// Every "*.frg" file of a folder and its subfolders, relative to it, sorted.
std::vector<std::string> CollectFragmentFiles(const std::string& folder);

// The frame's cascade over a client area: dy the step down, dx half of it;
// as many slots as fit before a step reaches a quarter of the width or a
// third of the height; every window the same size; the windows after the
// last slot start again at the first.
struct CascadeLayout {
    int dx = 0, dy = 0;
    int slots = 0;
    QSize size;
    std::vector<QPoint> positions;
};
CascadeLayout Cascade(int width, int height, int dy, int windows);
// The first cascade slot no window stands on (taken: the windows'
// top-left corners); after as many tries as windows and one, the last
// slot tried.
QPoint FreeDocumentSlot(int width, int height, int dy, const std::vector<QPoint>& taken);

}  // namespace framecombos
