// FileSpec: parsing, canonical form, path styles, joining and resolving.
#include "FileSpec.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "AsciiText.h"

namespace {

// The URL markers, built on first use and destroyed at exit.
const TextString& UrlMarker()
{
    static const TextString marker("://");
    return marker;
}
const TextString& MailtoMarker()
{
    static const TextString marker("mailto:");
    return marker;
}
const TextString& NewsMarker()
{
    static const TextString marker("news:");
    return marker;
}

// The longest path the system calls hand back.
constexpr int kMaxSystemPath = 260;

bool IsSeparatorChar(char c) { return c == '/' || c == '\\'; }

using asciitext::IsLetter;

// Length of the text up to its first zero byte.
int ScanLength(const TextString& text)
{
    const void* zero = std::memchr(text.c_str(), 0, static_cast<size_t>(text.GetLength()));
    return zero ? static_cast<int>(static_cast<const char*>(zero) - text.c_str()) : text.GetLength();
}

// Start and end of a component inside the text, clamped to the text.
void ComponentRange(const TextString& text, const PathComponent* c, int& start, int& end)
{
    // A component stores just its start; it ends where the next one begins, or at the end of the
    // text when there is no next one. In "c:\dir" the starts are 0, 1, 2, 3 and 6, so the name
    // runs from 3 to 6. The clamping keeps the range inside the text.
    const int length = text.GetLength();
    start = c->start < 0 ? 0 : (c->start > length ? length : c->start);
    end = c->next ? c->next->start : length;
    if (end < start) end = start;
    if (end > length) end = length;
}

std::string ComponentText(const TextString& text, const PathComponent* c)
{
    int start = 0, end = 0;
    ComponentRange(text, c, start, end);
    return std::string(text.c_str() + start, static_cast<size_t>(end - start));
}

int ComponentLength(const TextString& text, const PathComponent* c)
{
    int start = 0, end = 0;
    ComponentRange(text, c, start, end);
    return end - start;
}

TextString ToText(const std::string& s) { return TextString(s.data(), static_cast<int>(s.size())); }

std::vector<const PathComponent*> ToVector(const PathComponent* list)
{
    // Gives Normalize index access, so it can look back at the two components before a "..". The
    // pointers die with the list at the next Reparse.
    std::vector<const PathComponent*> v;
    for (const PathComponent* c = list; c; c = c->next) v.push_back(c);
    return v;
}

// The last component before the end that is not a drive colon; null when
// there is none.
const PathComponent* LastSignificant(const PathComponent* list)
{
    // For "c:" the answer is the root. The separator that the parser records as a colon behind a
    // leading ".." is passed over too, which leaves the ".." as the last component.
    const PathComponent* last = nullptr;
    for (const PathComponent* c = list; c && c->kind != PathComponent::kEnd; c = c->next) {
        if (c->kind != PathComponent::kColon) last = c;
    }
    return last;
}

// The same, looking past a URL query.
const PathComponent* LastSignificantBeforeQuery(const PathComponent* list)
{
    const PathComponent* last = nullptr;
    for (const PathComponent* c = list; c && c->kind != PathComponent::kEnd; c = c->next) {
        if (c->kind != PathComponent::kColon && c->kind != PathComponent::kQuery) last = c;
    }
    return last;
}

const PathComponent* LastOfKind(const PathComponent* list, int kind)
{
    const PathComponent* last = nullptr;
    for (const PathComponent* c = list; c; c = c->next) {
        if (c->kind == kind) last = c;
    }
    return last;
}

int CountKind(const PathComponent* list, int kind)
{
    // Counts from the given node on, which need not be the head: MakeRelativeToBase passes the
    // middle of a list to count the separators that are left. A null list counts as 0.
    int n = 0;
    for (const PathComponent* c = list; c; c = c->next) {
        if (c->kind == kind) ++n;
    }
    return n;
}

bool IsRootedKind(int kind)
{
    // These kinds anchor a path. Normalize stops joining with the base once the path starts with
    // one, and MakeRelativeToBase gives up when the two paths already differ at one.
    return kind == PathComponent::kRootSeparator || kind == PathComponent::kRoot || kind == PathComponent::kUrlPrefix;
}

// The component after the last separator (root separator, drive colon,
// separator and, where asked, "."); the first component when there is none.
const PathComponent* ComponentAfterLastSeparator(const PathComponent* list, bool currentCounts)
{
    // The loop stops at the node without a successor, so a path that ends in a separator yields
    // its kEnd node. Null comes back just for a null list.
    const PathComponent* after = list;
    for (const PathComponent* c = list; c && c->next; c = c->next) {
        const int k = c->kind;
        if (k == PathComponent::kColon || k == PathComponent::kRootSeparator || k == PathComponent::kSeparator ||
            (currentCounts && k == PathComponent::kCurrent)) {
            after = c->next;
        }
    }
    return after;
}

int CaseBlindCompare(const std::string& a, const std::string& b)
{
    // strcasecmp promises no more than the sign, so the result is narrowed to -1, 0 or 1. Compare
    // relies on this, as it uses 2 for paths that have no order.
    const int r = strcasecmp(a.c_str(), b.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Renders a component list in one of the path styles. With updateStarts
// every component's start is moved to where its rendering begins, so the
// starts keep describing the rendered text.
std::string RenderComponents(const TextString& text, PathComponent* list, int style, int count, bool subPathMacRule, bool updateStarts)
{
    // Separators are written by kind instead of being copied, which is how mixed slashes become
    // uniform. A count of 0 or less means no limit, so a caller that wants nothing rendered must
    // not pass 0.
    std::string out;
    if (!list) return out;
    if (style == kPathStyleDefault) style = kPathStyleWindows;
    if (list->kind == PathComponent::kUrlPrefix) style = kPathStyleUrl;
    const bool windows = style == kPathStyleWindows;
    const bool mac = style == kPathStyleMac;

    PathComponent* prev = nullptr;
    int index = 0;
    PathComponent* c = list;
    for (; c && c->kind != PathComponent::kEnd && (count <= 0 || index < count); prev = c, c = c->next, ++index) {
        // Has to be read before the start is moved: the range is measured in the old text, and the
        // next component's start is still the old one at this point.
        const std::string own = ComponentText(text, c);
        if (updateStarts) c->start = static_cast<int32_t>(out.size());
        switch (c->kind) {
        // Nothing is written for the kColon that the parser puts behind a leading "..", because
        // kParent writes its own separator. After rendering "..\x" that kColon has length 0.
        case PathComponent::kColon:
            // The colon of a drive letter is written by the styles that keep drives.
            if (prev && prev->kind == PathComponent::kRoot && ComponentLength(text, prev) == 1 && (windows || style == kPathStyleSlashes))
                out += ':';
            break;
        case PathComponent::kRootSeparator:
            if (!mac) out += windows ? "\\" : "/";
            break;
        // The URL and Unix styles match neither branch and drop the root: "c:\dir\f" becomes
        // "/dir/f" in Unix style, but "c:/dir/f" in the style with slashes.
        case PathComponent::kRoot:
            if (windows || mac) {
                out += own;
            } else if (style == kPathStyleSlashes) {
                for (char ch : own) out += ch == '\\' ? '/' : ch;
            }
            break;
        // A parent includes its trailing separator, so the parser must not leave a kSeparator for
        // it as well. The Mac style counts colons: FormatPath turns "..\..\x" into ":::x", one
        // colon for the first ".." and two for the second, since a kColon stands between them.
        case PathComponent::kParent:
            if (mac) {
                if (subPathMacRule) out += (prev && prev->kind == PathComponent::kParent) ? ":" : "::";
                else out += (prev && prev->kind != PathComponent::kParent) ? "::" : ":";
            } else {
                out += windows ? "..\\" : "../";
            }
            break;
        case PathComponent::kSeparator: out += mac ? ":" : (windows ? "\\" : "/"); break;
        case PathComponent::kCurrent: out += mac ? ":" : (windows ? ".\\" : "./"); break;
        case PathComponent::kDotNameDot: out += '.'; break;
        default:  // URL prefix, name, rest of a dot-name, query
            out += own;
            break;
        }
    }
    // The components that were not rendered, kEnd among them, move to the end of the output. That
    // also gives the last rendered component its end.
    if (updateStarts) {
        for (; c; c = c->next) c->start = static_cast<int32_t>(out.size());
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Components and characters

PathComponent* PathComponent::SetAndAppend(int32_t newKind, int32_t newStart)
{
    // Fills this blank node and hangs a new blank one behind it, so the builder keeps holding an
    // unfilled tail. ParseFileSpec turns the last one into kEnd.
    kind = newKind;
    start = newStart;
    next = new PathComponent;
    return next;
}

bool IsFileNameChar(int set, char ch)
{
    // The first group is refused in both sets, the second in the short set alone: a space may
    // stand in a long name but not in a short one.
    switch (ch) {
    case '|':
    case '"':
    case '<':
    case '>':
    case ':':
    case '*':
    case '?': return false;
    case ' ':
    case '+':
    case '[':
    case ']':
    case '=':
    case ';':
    case ',': return set != kShortFileNameChars;
    default: return true;
    }
}

// Works in two stages: the first characters decide how the path begins (dots, Mac colons,
// separator, drive, URL, volume name), then one loop splits the rest. "c:\dir\f.txt" gives kRoot
// 0, kColon 1, kSeparator 2, kName 3, kSeparator 6, kName 7 and kEnd 12. The caller owns the list;
// null stands for an empty text.
PathComponent* ParseFileSpec(TextString& text)
{
    const int L = ScanLength(text);
    if (L == 0) return nullptr;

    PathComponent* head = new PathComponent;
    PathComponent* cur = head;
    auto add = [&cur](int kind, int start) { cur = cur->SetAndAppend(kind, start); };
    // A read past the end gives a zero, which equals none of the characters tested below, so
    // looking ahead needs no length check.
    auto at = [&text, L](int i) -> char { return i < L ? text[i] : '\0'; };

    int pos = 0;
    const char first = text[0];
    if (first == '.') {
        const char second = at(1);
        // Asks for one dot followed by neither a dot nor a separator. ".", "..", ".\x" and "..\x"
        // go to the other branch.
        if (L > 1 && second != '.' && !IsSeparatorChar(second)) {
            // A dot-name such as ".profile".
            add(PathComponent::kDotNameDot, 0);
            add(PathComponent::kDotNameRest, 1);
            pos = 1;
            while (pos < L && IsFileNameChar(kShortFileNameChars, text[pos])) ++pos;
        } else {
            while (pos < L && (text[pos] == '.' || IsSeparatorChar(text[pos]))) {
                if (text[pos] == '.' && at(pos + 1) == '.') {
                    add(PathComponent::kParent, pos);
                    pos += 2;
                } else if (text[pos] == '.') {
                    add(PathComponent::kCurrent, pos);
                    pos += 1;
                } else {
                    // The separator is recorded as kColon and not as kSeparator, because the "."
                    // or ".." before it already stands for its own separator, and GetDepth and
                    // AppendPath count kSeparator. "..\x" becomes kParent 0, kColon 2, kName 3.
                    add(PathComponent::kColon, pos);
                    pos += 1;
                }
            }
        }
    } else if (first == ':') {
        if (at(1) == ':') {
            // In Mac paths "::x" is one folder up and each further colon one more: ":::x" gives
            // two kParent components, at 0 and at 2.
            add(PathComponent::kParent, 0);
            pos = 2;
            while (pos < L && text[pos] == ':') add(PathComponent::kParent, pos++);
        } else {
            add(PathComponent::kCurrent, 0);
            pos = 1;
        }
    } else if (IsSeparatorChar(first)) {
        // This form writes to the caller's text. In "//server/share/f" the slashes up to the
        // second one after the start become backslashes; the root is then "\\server\share" and the
        // kSeparator stands at 14. Without that second separator the root takes the whole text.
        if (at(1) == first) {
            // UNC name: the root runs up to the second separator after "\\".
            text.SetAt(0, '\\');
            text.SetAt(1, '\\');
            add(PathComponent::kRoot, 0);
            pos = 2;
            int seen = 0;
            while (pos < L) {
                if (IsSeparatorChar(text[pos])) {
                    text.SetAt(pos, '\\');
                    if (++seen == 2) {
                        add(PathComponent::kSeparator, pos++);
                        break;
                    }
                }
                ++pos;
            }
        } else {
            add(PathComponent::kRootSeparator, 0);
            pos = 1;
        }
    } else if (IsLetter(first) && at(1) == ':') {
        // Has to be tested before the volume name form below, which would take the colon of "c:x"
        // for a separator and so turn the path into "c\x".
        add(PathComponent::kRoot, 0);
        add(PathComponent::kColon, 1);
        pos = 2;
        if (IsSeparatorChar(at(2))) {
            add(PathComponent::kSeparator, 2);
            pos = 3;
        }
    } else if (int marker = text.FindText(UrlMarker()); marker >= 0) {
        add(PathComponent::kUrlPrefix, 0);
        int end = text.Find('/', marker + 3);
        if (end < 0) end = text.Find('\\', 2);
        // Find is not told about L, so a hit at or beyond it is treated as no hit.
        if (end >= 0 && end < L) {
            add(PathComponent::kSeparator, end);
            pos = end + 1;
        } else {
            pos = L;
        }
    } else if (text.FindText(MailtoMarker()) >= 0 || text.FindText(NewsMarker()) >= 0) {
        // The prefix ends right behind the colon and the address becomes a name: for "mailto:a@b"
        // the name starts at 7.
        add(PathComponent::kUrlPrefix, 0);
        pos = text.Find(':') + 1;
    } else if (int colon = text.Find(':'); IsLetter(first) && colon >= 0) {
        // A volume name of the classic Macintosh ("Disk:folder:file").
        add(PathComponent::kRoot, 0);
        // In "Disk:folder" the colon is itself the separator, at 4. In "Disk:\folder" the
        // backslash takes that part and the colon is kept as kColon, which the renderer writes for
        // one-letter roots alone.
        if (IsSeparatorChar(at(colon + 1))) {
            add(PathComponent::kColon, colon);
            add(PathComponent::kSeparator, colon + 1);
            pos = colon + 2;
        } else {
            add(PathComponent::kSeparator, colon);
            pos = colon + 1;
        }
    }

    bool inName = false;
    while (pos < L) {
        const char ch = text[pos];
        // Tested ahead of the name state, so a query also ends a name that is still open. It takes
        // the rest of the text, slashes and colons included.
        if (ch == '?') {
            add(PathComponent::kQuery, pos);
            break;
        }
        if (inName) {
            if (IsSeparatorChar(ch) || ch == ':') {
                add(PathComponent::kSeparator, pos);
                inName = false;
            }
            ++pos;
        } else if (ch == '.' && at(pos + 1) == '.') {
            add(PathComponent::kParent, pos);
            pos += 2;
            // The separator behind ".." belongs to it; anything else starts
            // the next component instead of being dropped.
            if (IsSeparatorChar(at(pos))) ++pos;
        } else if (ch == ':') {
            // Outside a name a colon means one folder up, as in Mac paths: in "Disk:a::b" the
            // colon at 6 ends the name and the one at 7 is a kParent.
            add(PathComponent::kParent, pos++);
        } else {
            // A name opens at a character of the long set and then runs on to the next separator,
            // colon or question mark, dots and spaces included.
            if (IsFileNameChar(kLongFileNameChars, ch)) {
                add(PathComponent::kName, pos);
                inName = true;
            }
            ++pos;
        }
    }
    // The blank tail becomes kEnd at L, which supplies the end of the last real component. Walks
    // over the list use it as their stop.
    cur->kind = PathComponent::kEnd;
    cur->start = L;
    cur->next = nullptr;
    return head;
}

// ---------------------------------------------------------------------------
// Construction and assignment

FileSpec::FileSpec() = default;

FileSpec::FileSpec(const TextString& text) : text_(text)
{
    // The order matters: Canonicalize renders from the component list and would empty the text if
    // there were none yet.
    Reparse();
    Canonicalize();
}

// Each object owns both of its lists, so they are copied node by node. The starts stay valid
// because the texts they index are copied along.
FileSpec::FileSpec(const FileSpec& other)
    : components_(CopyComponents(other.components_)), text_(other.text_), baseComponents_(CopyComponents(other.baseComponents_)),
      baseText_(other.baseText_)
{}

// A relative directory is made full first. The joining follows AppendPath, so a name with a root
// of its own replaces the directory: "c:\a" with "d:\x" gives "d:\x".
FileSpec::FileSpec(const FileSpec& directory, const TextString& name)
{
    FileSpec dir(directory);
    if (dir.IsRelative()) dir = directory.GetFullPath();
    dir.AddTrailingSeparator();
    dir.AppendPath(FileSpec(name));
    *this = dir;
}

FileSpec::~FileSpec()
{
    FreeComponents(components_);
    FreeComponents(baseComponents_);
}

FileSpec& FileSpec::operator=(const FileSpec& other)
{
    // Without this test a self-assignment would free the lists before copying from them.
    if (this == &other) return *this;
    FreeComponents(components_);
    FreeComponents(baseComponents_);
    text_ = other.text_;
    components_ = CopyComponents(other.components_);
    baseComponents_ = CopyComponents(other.baseComponents_);
    baseText_ = other.baseText_;
    return *this;
}

// Replaces the path but leaves the base path as it was, so the new text can still be resolved
// against it. Clear keeps the base in the same way.
void FileSpec::AssignText(const TextString& text)
{
    text_ = text;
    Reparse();
    Canonicalize();
}

void FileSpec::Clear()
{
    text_.Empty();
    FreeComponents(components_);
}

PathComponent* FileSpec::CopyComponents(const PathComponent* list)
{
    PathComponent* head = nullptr;
    // tail points at the link to be filled next, first head and then the next field of the newest
    // node, so the first node needs no special case and a null list gives null.
    PathComponent** tail = &head;
    for (const PathComponent* c = list; c; c = c->next) {
        *tail = new PathComponent{c->kind, c->start, nullptr};
        tail = &(*tail)->next;
    }
    return head;
}

void FileSpec::FreeComponents(PathComponent*& list)
{
    // The caller's pointer ends up null, so a second call does nothing.
    while (list) {
        PathComponent* next = list->next;
        delete list;
        list = next;
    }
}

void FileSpec::Reparse()
{
    // An edit of text_ leaves the starts in components_ stale, which is why the editing methods
    // call this afterwards. The old nodes are deleted, so component pointers taken before the call
    // must not be used after it.
    FreeComponents(components_);
    components_ = ParseFileSpec(text_);
}

void FileSpec::Canonicalize()
{
    if (!components_) {
        text_.Empty();
        return;
    }
    // The starts are moved along with the new text, so no second parse is needed. "a/b/../c"
    // becomes "a\b\..\c": separators are made uniform, but ".." is not resolved here.
    text_ = ToText(RenderComponents(text_, components_, kPathStyleWindows, 0, false, true));
}

bool FileSpec::ComponentsMatch(const TextString& textA, const PathComponent* a, const TextString& textB, const PathComponent* b)
{
    // The kinds must agree first; roots, names and URL prefixes are then compared as text without
    // regard to case, each in the text that its own list indexes. "C:\Dir" thus matches "c:\dir"
    // all the way.
    if (a->kind != b->kind) return false;
    switch (a->kind) {
    case PathComponent::kRoot:
    case PathComponent::kName:
    case PathComponent::kUrlPrefix: return CaseBlindCompare(ComponentText(textA, a), ComponentText(textB, b)) == 0;
    default: return true;
    }
}

void FileSpec::MatchWithBase(const PathComponent*& pathAt, const PathComponent*& baseAt, const TextString& pathText,
                             const PathComponent* pathList) const
{
    // Walks both lists side by side and leaves the two pointers at the first difference or at a
    // kEnd. Callers judge by what remains on each side. pathList must belong to pathText; without
    // a base, baseAt is null.
    pathAt = pathList;
    baseAt = baseComponents_;
    while (pathAt && baseAt && pathAt->kind != PathComponent::kEnd && baseAt->kind != PathComponent::kEnd &&
           ComponentsMatch(pathText, pathAt, baseText_, baseAt)) {
        pathAt = pathAt->next;
        baseAt = baseAt->next;
    }
}

// ---------------------------------------------------------------------------
// Queries

bool FileSpec::IsRelative() const
{
    // A ".." makes even a rooted path relative here: "c:\a\..\b" still has to go through
    // Normalize. An empty path is not relative.
    if (!components_) return false;
    const int k = components_->kind;
    if (k == PathComponent::kParent || k == PathComponent::kCurrent || k == PathComponent::kName) return true;
    return CountKind(components_, PathComponent::kParent) > 0;
}

bool FileSpec::IsAbsolute() const
{
    // Not simply the opposite of IsRelative: ".profile" is neither, as it begins with no root and
    // holds no "..". An empty path counts as absolute, so callers that need a real path test for
    // that separately.
    if (!components_) return true;
    return IsRootedKind(components_->kind) && CountKind(components_, PathComponent::kParent) == 0;
}

bool FileSpec::IsUrl() const { return components_ && components_->kind == PathComponent::kUrlPrefix; }

bool FileSpec::IsUnc() const
{
    const PathComponent* root = nullptr;
    for (const PathComponent* c = components_; c && !root; c = c->next) {
        if (c->kind == PathComponent::kRoot) root = c;
    }
    if (!root) return false;
    // Drives, volume names and UNC names share the kind kRoot, so the text has to tell them apart.
    const std::string t = ComponentText(text_, root);
    return t.size() >= 2 && ((t[0] == '\\' && t[1] == '\\') || (t[0] == '/' && t[1] == '/'));
}

bool FileSpec::IsDirectoryForm() const
{
    // Goes by the form alone and does not ask the disk: "c:\dir\" ends in a separator and passes,
    // "c:\dir" ends in a name and does not. An empty path gives false.
    const PathComponent* last = LastSignificant(components_);
    return last && last->kind != PathComponent::kName;
}

bool FileSpec::GetDepth(int& count) const
{
    // The number of folders between the root and the last part: "c:\a\b.txt" has two separators
    // and no "..", so 2 - 0 - 1 = 1. A plain file name gives -1 and the result false, though count
    // is still written.
    count = CountKind(components_, PathComponent::kSeparator) - CountKind(components_, PathComponent::kParent) - 1;
    return count >= 0;
}

// Returns -1, 0 or 1 like a text comparison, but 2 when the kinds part before either path has
// ended, so the result cannot serve as a sort order. Components such as separators and ".." are
// equal once their kinds are.
int FileSpec::Compare(const FileSpec& other) const
{
    static const PathComponent kEmptyList{};
    const PathComponent* a = components_ ? components_ : &kEmptyList;
    const PathComponent* b = other.components_ ? other.components_ : &kEmptyList;
    auto onlySeparatorLeft = [](const PathComponent* c) {
        return c->kind == PathComponent::kSeparator && c->next && c->next->kind == PathComponent::kEnd;
    };
    while (a && b) {
        if (a->kind == b->kind) {
            switch (a->kind) {
            case PathComponent::kEnd: return 0;
            case PathComponent::kRoot:
            case PathComponent::kName:
            case PathComponent::kDotNameRest:
            case PathComponent::kQuery:
            case PathComponent::kUrlPrefix: {
                const int r = CaseBlindCompare(ComponentText(text_, a), ComponentText(other.text_, b));
                if (r != 0) return r;
                break;
            }
            default: break;
            }
            a = a->next;
            b = b->next;
            continue;
        }
        // One trailing separator makes no difference: "c:\dir" and "c:\dir\" compare as equal.
        // With more than that left over, the shorter path comes first.
        if (a->kind == PathComponent::kEnd) return onlySeparatorLeft(b) ? 0 : -1;
        if (b->kind == PathComponent::kEnd) return onlySeparatorLeft(a) ? 0 : 1;
        return 2;
    }
    return 0;
}

bool FileSpec::IsUnderBase() const
{
    if (!baseComponents_ || !components_) return false;
    // Works on a copy, which carries the base along, so that joining and normalizing leave this
    // object unchanged.
    FileSpec path(*this);
    if (IsRelative()) {
        FileSpec joined(baseText_);
        joined.AppendPath(*this);
        path.text_ = joined.text_;
        path.Reparse();
        // Resolve ".." first: "c:\a\..\b" is not inside "c:\a\".
        path.Normalize();
    }
    const PathComponent* p = nullptr;
    const PathComponent* b = nullptr;
    MatchWithBase(p, b, path.text_, path.components_);
    // The first test means that the whole base was matched. The second lets the folder itself
    // pass: "c:\dir" counts as under "c:\dir\", where just the base's closing separator is left.
    if (!b || b->kind == PathComponent::kEnd) return true;
    return (!p || p->kind == PathComponent::kEnd) && b->kind == PathComponent::kSeparator && b->next &&
           b->next->kind == PathComponent::kEnd;
}

// The result must be shorter than limit, not equal to it. The last name is kept whole; folders
// before it are written while there is room and as "...\" otherwise. For "c:\documents\a.txt" and
// limit 16 the folder would need 3 + 9 + 5 + 6 = 23, the dots 3 + 5 + 4 = 12, so the result is
// "c:\...\a.txt".
bool FileSpec::Abbreviate(TextString& target, int limit, bool keepName) const
{
    target.Empty();
    if (text_.GetLength() < limit) {
        target = text_;
        return true;
    }
    const PathComponent* lastName = LastOfKind(components_, PathComponent::kName);
    if (!lastName) return false;
    const std::string name = ComponentText(text_, lastName);
    const int c = static_cast<int>(name.size());
    // The name alone is already too long. With keepName the target still receives it in full, so
    // on a false result it can reach or exceed limit.
    if (c >= limit) {
        if (keepName) target = ToText(name);
        return false;
    }

    std::string out;
    auto size = [&out] { return static_cast<int>(out.size()); };
    for (const PathComponent* comp = components_; comp && comp != lastName; comp = comp->next) {
        switch (comp->kind) {
        case PathComponent::kRootSeparator:
            if (limit >= 1 + c + 4) out += '\\';
            break;
        case PathComponent::kRoot:
        case PathComponent::kUrlPrefix: {
            std::string root = ComponentText(text_, comp);
            const int rootLength = static_cast<int>(root.size());
            // rootLength was taken before this colon is added; the 5 in the next test covers the
            // colon and the backslash.
            if (comp->kind == PathComponent::kRoot && rootLength == 1) root += ':';
            if (limit >= rootLength + c + 5) out += root + "\\";
            else if (limit >= c + 4) out += "...\\";
            break;
        }
        case PathComponent::kName:
        case PathComponent::kParent:
        case PathComponent::kCurrent: {
            std::string dir = comp->kind == PathComponent::kName     ? ComponentText(text_, comp)
                              : comp->kind == PathComponent::kParent ? ".."
                                                                     : ".";
            const int dirLength = static_cast<int>(dir.size());
            // The 6 is made up of this folder's backslash, four characters kept free for a later
            // "...\" and one that holds the total below limit.
            if (limit >= size() + dirLength + c + 6) out += dir + "\\";
            else if (limit >= size() + c + 4) out += "...\\";
            break;
        }
        default: break;
        }
    }
    // The dots above may bring the sum exactly to limit, which is still too long. With limit 12,
    // "c:\documents\a.txt" has reached "c:\...\", and 7 + 5 is not below 12, so "a.txt" is left
    // alone.
    if (size() + c < limit) out += name;
    else out = name;
    target = ToText(out);
    return true;
}

// ---------------------------------------------------------------------------
// Parts of a path

FileSpec FileSpec::GetDirectory() const
{
    // Finds the last component that closes a folder and keeps everything up to it: in
    // "c:\dir\file" that is the separator with index 4, so five components give "c:\dir\".
    int index = -1, i = 0;
    for (const PathComponent* c = components_; c; c = c->next, ++i) {
        if (c->kind == PathComponent::kColon || c->kind == PathComponent::kParent || c->kind == PathComponent::kSeparator ||
            c->kind == PathComponent::kCurrent)
            index = i;
    }
    // This return is needed: SubPath with a count of 0 would render the whole path instead of
    // nothing.
    if (index < 0) return FileSpec();
    return SubPath(kPathStyleDefault, index + 1);
}

FileSpec FileSpec::GetAncestor(int n) const
{
    int depth = 0;
    if (!GetDepth(depth)) return FileSpec();
    // n = 0 is the folder that holds the last part, and each step goes one folder up.
    // "c:\a\b\f.txt" has depth 2: n = 0 wants the third separator and gives "c:\a\b\", n = 2 wants
    // the first and gives "c:\", n = 3 gives an empty path.
    const int wanted = depth - n + 1;
    if (wanted < 1) return FileSpec();
    int level = 0, i = 0;
    for (const PathComponent* c = components_; c; c = c->next, ++i) {
        if (c->kind == PathComponent::kParent) {
            --level;
        } else if (c->kind == PathComponent::kSeparator && ++level == wanted) {
            return SubPath(kPathStyleDefault, i + 1);
        }
    }
    return FileSpec();
}

FileSpec FileSpec::GetFileName(bool withoutExtension) const
{
    int nameStart, nameLength, extStart, extLength;
    SplitName(nameStart, nameLength, extStart, extLength);
    if (nameStart < 0) return FileSpec();
    const PathComponent* name = LastOfKind(components_, PathComponent::kName);
    // SplitName has already taken the extension off nameLength, so the full length is measured
    // from the component again: for "a.b.txt" the two are 3 and 7.
    const int length = withoutExtension ? nameLength : ComponentLength(text_, name);
    if (length <= 0) return FileSpec();
    return FileSpec(text_.MidCount(nameStart, length));
}

FileSpec FileSpec::GetExtension() const
{
    const PathComponent* c = ComponentAfterLastSeparator(components_, false);
    if (!c) return FileSpec();
    // A dot-name is an extension as a whole, so ".profile" returns ".profile".
    if (c->kind == PathComponent::kDotNameDot) {
        const PathComponent* rest = c->next;
        int start = 0, end = 0;
        ComponentRange(text_, c, start, end);
        // Passing end for both results is intended: the range's end is written last, so end holds
        // the end of the rest and start still marks the dot.
        if (rest && rest->kind == PathComponent::kDotNameRest) ComponentRange(text_, rest, end, end);
        return FileSpec(text_.MidCount(start, end - start));
    }
    if (c->kind != PathComponent::kName) return FileSpec();
    const std::string name = ComponentText(text_, c);
    // The last dot decides, and it belongs to the extension: "a.tar.gz" gives ".gz".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return FileSpec();
    return FileSpec(ToText(name.substr(dot)));
}

FileSpec FileSpec::GetRoot() const
{
    // The result ends in a backslash whether or not the path has one there: "c:" and "c:\dir" both
    // give "c:\". URLs and paths that begin with a bare separator have no kRoot and give an empty
    // path.
    if (!components_ || components_->kind != PathComponent::kRoot) return FileSpec();
    std::string root = ComponentText(text_, components_);
    if (components_->next && components_->next->kind == PathComponent::kColon) root += ':';
    root += '\\';
    return FileSpec(ToText(root));
}

void FileSpec::SplitName(int& nameStart, int& nameLength, int& extStart, int& extLength) const
{
    // Positions are offsets into text_, a start of -1 means that the part is absent, and the
    // extension includes its dot. "c:\a\b.txt" gives a name at 5 with length 1 and an extension at
    // 6 with length 4.
    nameStart = extStart = -1;
    nameLength = extLength = 0;
    const PathComponent* name = LastOfKind(components_, PathComponent::kName);
    if (name) {
        int end = 0;
        ComponentRange(text_, name, nameStart, end);
        nameLength = end - nameStart;
    }
    const PathComponent* dot = LastOfKind(components_, PathComponent::kDotNameDot);
    // The return below keeps a dot-name from being split again: ".profile" is all extension, at 0
    // with length 8, and has no name.
    if (dot) {
        int start = 0, end = 0;
        ComponentRange(text_, dot, start, end);
        if (dot->next && dot->next->kind == PathComponent::kDotNameRest) {
            int restStart = 0;
            ComponentRange(text_, dot->next, restStart, end);
        }
        extStart = start;
        extLength = end - start;
        return;
    }
    if (!name) return;
    for (int i = nameStart + nameLength - 1; i >= nameStart; --i) {
        if (text_[i] == '.') {
            extStart = i;
            // Has to come before the next line, because it needs nameLength with the extension
            // still in it.
            extLength = nameStart + nameLength - i;
            nameLength = i - nameStart;
            break;
        }
    }
}

TextString FileSpec::FormatPath(int style) const { return ToText(RenderComponents(text_, components_, style, 0, false, false)); }

TextString FileSpec::DisplayText() const
{
    if (text_.IsEmpty() || IsUrl()) return text_;
    // Just paths with a drive, UNC or volume root are offered to the platform for mapping. When
    // that gives nothing, the Unix style is used, which leaves the root out.
    if (components_ && components_->kind == PathComponent::kRoot) {
        if (const auto native = lwp::ToNativePath(text_.str())) return ToText(*native);
    }
    return FormatPath(kPathStyleUnix);
}

FileSpec FileSpec::SubPath(int style, int count) const
{
    // Uses the Mac rule that writes a leading ".." as "::", where FormatPath writes ":".
    if (count < 0) return FileSpec();
    return FileSpec(ToText(RenderComponents(text_, components_, style, count, true, false)));
}

FileSpec FileSpec::GetFullPath() const
{
    const std::string full = lwp::GetFullPathName(text_.str());
    // A failed call, or a result that reaches the length limit, falls back on the path as it
    // stands. The new object is built from text alone, so the base path is not carried over.
    if (full.empty() || static_cast<int>(full.size()) >= kMaxSystemPath) return FileSpec(text_);
    return FileSpec(ToText(full));
}

FileSpec FileSpec::GetShortPath() const
{
    const std::string shortPath = lwp::GetShortPathName(text_.str());
    if (shortPath.empty() || static_cast<int>(shortPath.size()) >= kMaxSystemPath) return FileSpec(text_);
    return FileSpec(ToText(shortPath));
}

// Replaces the names one by one with the spelling the file system reports. Each search covers the
// path up to and including the name: for "c:\a\b" first "c:\a", then "c:\a\b". Roots and
// separators are copied unchanged.
FileSpec FileSpec::GetLongPath() const
{
    const PathComponent* firstName = nullptr;
    for (const PathComponent* c = components_; c && !firstName; c = c->next) {
        if (c->kind == PathComponent::kName) firstName = c;
    }
    if (!firstName) return FileSpec(*this);

    int start = 0, end = 0;
    ComponentRange(text_, firstName, start, end);
    std::string result(text_.c_str(), static_cast<size_t>(start));
    for (const PathComponent* c = firstName; c && c->kind != PathComponent::kEnd; c = c->next) {
        const std::string own = ComponentText(text_, c);
        if (c->kind != PathComponent::kName) {
            result += own;
            continue;
        }
        // A name holding a wildcard would find some other file.
        if (own.find_first_of("*?") != std::string::npos) break;
        ComponentRange(text_, c, start, end);
        lwp::WIN32_FIND_DATA data;
        lwp::FindHandle find = lwp::FindFirstFile(std::string(text_.c_str(), static_cast<size_t>(end)), &data);
        // The result ends ahead of the first name that is not found.
        if (!find) break;
        // One match is enough, and the record is a local structure, so the search can be closed
        // before the name is read from it.
        lwp::FindClose(find);
        result += data.cFileName;
    }
    return FileSpec(ToText(result));
}

// ---------------------------------------------------------------------------
// Changes

void FileSpec::AppendPath(const FileSpec& other)
{
    if (!other.components_) return;
    // With nothing to append to, or a root in the other path, the other path is taken over whole.
    // The base path of this object stays.
    if (!components_ || other.components_->kind == PathComponent::kRootSeparator || other.components_->kind == PathComponent::kRoot) {
        text_ = other.text_;
        FreeComponents(components_);
        components_ = CopyComponents(other.components_);
        return;
    }

    const PathComponent* last = LastSignificant(components_);
    if (last && (last->kind == PathComponent::kName || last->kind == PathComponent::kDotNameRest)) {
        // The separator must be in the list before n is counted, hence the parse. A path that
        // already ends in a separator or ".." is left as it is.
        text_ += IsUrl() ? "/" : "\\";
        Reparse();
    }
    const int n = CountKind(components_, PathComponent::kSeparator);

    // Skip the other's leading "." and count its leading "..".
    const PathComponent* rest = other.components_;
    if (rest->kind == PathComponent::kCurrent) {
        rest = rest->next;
        if (rest && rest->kind == PathComponent::kColon) rest = rest->next;
    }
    int k = 0;
    // Each ".." may be followed by the kColon that the parser records for its separator. It is
    // skipped as well, so that rest ends on the first component to be kept.
    while (rest && rest->kind == PathComponent::kParent) {
        ++k;
        rest = rest->next;
        if (rest && rest->kind == PathComponent::kColon) rest = rest->next;
    }
    int restStart = 0, restEnd = 0;
    if (rest) ComponentRange(other.text_, rest, restStart, restEnd);
    const TextString restText = other.text_.Mid(restStart);

    TextString joined;
    if (k == 0) {
        joined = text_ + restText;
    } else if (n - k > 0) {
        int seen = 0;
        int cut = text_.GetLength();
        for (const PathComponent* c = components_; c; c = c->next) {
            // Each ".." takes one separator off the end. "c:\a\b\" has n = 3; appending "..\x"
            // gives k = 1, so the cut falls behind the second separator and "c:\a\" + "x" results.
            if (c->kind == PathComponent::kSeparator && ++seen == n - k) {
                int s = 0;
                ComponentRange(text_, c, s, cut);
                break;
            }
        }
        joined = text_.Left(cut) + restText;
    } else if (IsRootedKind(components_->kind)) {
        // ".." above the root stays at the root instead of losing it.
        int cut = 0;
        // Collects the root with its first separator: "c:\a" and "..\..\x" have n = 2 and k = 2,
        // so the cut falls behind "c:\" and the result is "c:\x".
        for (const PathComponent* c = components_; c && c->kind != PathComponent::kEnd; c = c->next) {
            if (c->kind != PathComponent::kRoot && c->kind != PathComponent::kColon && c->kind != PathComponent::kRootSeparator &&
                c->kind != PathComponent::kUrlPrefix && c->kind != PathComponent::kSeparator)
                break;
            int s = 0;
            ComponentRange(text_, c, s, cut);
            if (c->kind == PathComponent::kSeparator || c->kind == PathComponent::kRootSeparator) break;
        }
        joined = text_.Left(cut) + restText;
    } else {
        joined = restText;
    }
    text_ = joined;
    Reparse();
    Canonicalize();
}

bool FileSpec::SetBasePath(const FileSpec& other)
{
    // The base must hold no "..", because MatchWithBase compares component by component and
    // resolves nothing. The empty path is refused separately, since IsAbsolute accepts it. On
    // false the former base stays.
    if (!other.components_ || !other.IsAbsolute()) return false;
    if (&other == this) {
        FileSpec copy(other);
        return SetBasePath(copy);
    }
    FreeComponents(baseComponents_);
    baseText_ = other.text_;
    baseComponents_ = CopyComponents(other.components_);
    return true;
}

bool FileSpec::Normalize()
{
    if (!components_) return false;
    if (!IsRelative()) return true;

    // A path without a root is resolved against the base first. A URL
    // counts as rooted, so resolving it never loops.
    for (int round = 0; !IsRootedKind(components_->kind); ++round) {
        if (!baseComponents_ || round == 2) return false;
        // AppendPath already resolves the leading ".." of this path, so the join is often free of
        // ".." and the work is done. Inner ones, as in "a\..\b", are left for the loop below.
        FileSpec joined(baseText_);
        joined.AppendPath(*this);
        text_ = joined.text_;
        FreeComponents(components_);
        components_ = CopyComponents(joined.components_);
        if (!components_) return false;
        if (!IsRelative()) return true;
    }

    for (;;) {
        // Collected afresh in each pass, because Reparse deletes the nodes that the pointers refer
        // to.
        const std::vector<const PathComponent*> v = ToVector(static_cast<const PathComponent*>(components_));
        int removeFrom = -1, removeTo = -1;
        for (size_t i = 2; i < v.size(); ++i) {
            // Looks for a name, its separator and a ".." in a row, and cuts all three; the range
            // of ".." includes its own separator. In "c:\a\..\b" that is 3 to 8, leaving "c:\b".
            // Taking the leftmost match first also resolves "c:\a\b\..\..\c", by way of
            // "c:\a\..\c".
            if (v[i]->kind == PathComponent::kParent && v[i - 1]->kind == PathComponent::kSeparator &&
                v[i - 2]->kind == PathComponent::kName) {
                int s = 0;
                ComponentRange(text_, v[i - 2], removeFrom, s);
                ComponentRange(text_, v[i], s, removeTo);
                break;
            }
        }
        // Nothing left to cut. A ".." directly behind the root has no name before it and stays.
        if (removeFrom < 0) break;
        text_ = text_.Left(removeFrom) + text_.Mid(removeTo);
        Reparse();
        if (!components_) break;
    }
    return false;
}

bool FileSpec::MakeRelativeToBase()
{
    if (!baseComponents_ || !components_) return false;
    const PathComponent* p = nullptr;
    const PathComponent* b = nullptr;
    MatchWithBase(p, b, text_, components_);
    // The paths differ at the root itself, for example in the drive, so no relative path exists.
    // Nothing has been changed at this point.
    if (b && IsRootedKind(b->kind)) return false;

    const bool pathEnded = !p || p->kind == PathComponent::kEnd;
    // One step up for each separator left in the base. With base "c:\a\b\" and path "c:\a\c\x.txt"
    // the rest of the base is "b\", so one "..\" is followed by "c\x.txt". The base has to end in
    // a separator, or its last name is not counted as a folder.
    int ups = CountKind(b, PathComponent::kSeparator);
    // The path is the base folder itself, written without its closing separator, so there is no
    // step up and the result is empty.
    if (pathEnded && b && b->kind == PathComponent::kSeparator && b->next && b->next->kind == PathComponent::kEnd) --ups;

    std::string result;
    for (int i = 0; i < ups; ++i) result += "..\\";
    if (!pathEnded) {
        int start = 0, end = 0;
        ComponentRange(text_, p, start, end);
        result.append(text_.c_str() + start, static_cast<size_t>(text_.GetLength() - start));
    }
    text_ = ToText(result);
    Reparse();
    return true;
}

bool FileSpec::AddTrailingSeparator()
{
    if (!components_) return false;
    const PathComponent* last = LastSignificantBeforeQuery(components_);
    if (last && last == components_ && (last->kind == PathComponent::kRoot || last->kind == PathComponent::kUrlPrefix)) {
        text_ += last->kind == PathComponent::kUrlPrefix ? "/" : "\\";
        Reparse();
        Canonicalize();
        return true;
    }
    if (last && (last->kind == PathComponent::kSeparator || last->kind == PathComponent::kCurrent ||
                 last->kind == PathComponent::kRootSeparator || last->kind == PathComponent::kParent))
        return true;
    const PathComponent* name = LastOfKind(components_, PathComponent::kName);
    if (!name) return false;
    int start = 0, end = 0;
    ComponentRange(text_, name, start, end);
    text_ = text_.Left(end) + (IsUrl() ? "/" : "\\") + text_.Mid(end);
    Reparse();
    Canonicalize();
    return true;
}

bool FileSpec::RemoveTrailingSeparator()
{
    const PathComponent* last = LastSignificantBeforeQuery(components_);
    if (last && last->kind == PathComponent::kName) return true;
    // Only a separator at the end goes; removing an inner one would join
    // two names.
    if (!last || last->kind != PathComponent::kSeparator) return false;
    int start = 0, end = 0;
    ComponentRange(text_, last, start, end);
    text_ = text_.Left(start) + text_.Mid(end);
    Reparse();
    Canonicalize();
    return true;
}

void FileSpec::SetExtension(const char* extension) { SetExtensionText(TextString(extension)); }

void FileSpec::SetExtensionText(const TextString& extension)
{
    // With no path to change, the extension text becomes the path.
    if (!components_) {
        text_ = extension;
        Reparse();
        return;
    }
    // Here "." counts as a separator, because the Mac form ":file" parses into kCurrent directly
    // followed by the name; without it the search would stop at the kCurrent.
    const PathComponent* c = ComponentAfterLastSeparator(components_, true);
    if (!c || c->kind != PathComponent::kName) return;
    int start = 0, end = 0;
    ComponentRange(text_, c, start, end);
    // Without a dot in the name the cut stays at its end and the extension is appended. The new
    // text must bring its own dot: "a.txt" with ".bak" gives "a.bak". An empty text removes the
    // old extension.
    int cut = end;
    for (int i = end - 1; i >= start; --i) {
        if (text_[i] == '.') {
            cut = i;
            break;
        }
    }
    text_ = text_.Left(cut) + extension + text_.Mid(end);
    Reparse();
}

bool FileSpec::ReplaceRoot(const FileSpec& other)
{
    // The other's root part: from its root up to its first separator.
    const PathComponent* otherRoot = nullptr;
    for (const PathComponent* c = other.components_; c && !otherRoot; c = c->next) {
        if (c->kind == PathComponent::kRoot) otherRoot = c;
    }
    // Both checks for a missing root or separator come before any change, so a false result leaves
    // the path as it was.
    if (!otherRoot) return false;

    const PathComponent* root = nullptr;
    for (const PathComponent* c = components_; c && !root; c = c->next) {
        if (c->kind == PathComponent::kRoot) root = c;
    }

    TextString replaced;
    if (root) {
        const PathComponent* separator = nullptr;
        for (const PathComponent* c = root->next; c && !separator; c = c->next) {
            if (c->kind == PathComponent::kSeparator) separator = c;
        }
        if (!separator) return false;
        // s receives the half of a range that is not needed.
        int otherStart = 0, otherEnd = 0, s = 0;
        ComponentRange(other.text_, otherRoot, otherStart, s);
        otherEnd = other.text_.GetLength();
        for (const PathComponent* c = otherRoot->next; c; c = c->next) {
            if (c->kind == PathComponent::kSeparator || c->kind == PathComponent::kEnd) {
                ComponentRange(other.text_, c, otherEnd, s);
                break;
            }
        }
        int rootStart = 0, separatorStart = 0;
        ComponentRange(text_, root, rootStart, s);
        ComponentRange(text_, separator, separatorStart, s);
        // Both cuts fall in front of a separator, and the one from this path is kept: "c:\dir\f"
        // with the root of "d:\x" gives "d:" + "\dir\f".
        replaced = text_.Left(rootStart) + other.text_.MidCount(otherStart, otherEnd - otherStart) + text_.Mid(separatorStart);
    } else {
        const PathComponent* firstName = nullptr;
        for (const PathComponent* c = components_; c && !firstName; c = c->next) {
            if (c->kind == PathComponent::kName) firstName = c;
        }
        if (!firstName) return false;
        int otherStart = 0, otherEnd = other.text_.GetLength(), s = 0;
        ComponentRange(other.text_, otherRoot, otherStart, s);
        for (const PathComponent* c = otherRoot->next; c; c = c->next) {
            // This path brings no separator of its own, so the other's part runs on to its first
            // name: "dir\f" with the root of "d:\x" gives "d:\" + "dir\f".
            if (c->kind == PathComponent::kName || c->kind == PathComponent::kEnd) {
                ComponentRange(other.text_, c, otherEnd, s);
                break;
            }
        }
        int nameStart = 0;
        ComponentRange(text_, firstName, nameStart, s);
        replaced = other.text_.MidCount(otherStart, otherEnd - otherStart) + text_.Mid(nameStart);
    }
    text_ = replaced;
    Reparse();
    Canonicalize();
    return true;
}

// ---------------------------------------------------------------------------
// File URLs of the HTML export

namespace {

bool NamesDirectory(const FileSpec& spec)
{
    if (spec.IsEmpty() || spec.IsUrl()) return false;
    const std::uint32_t attributes = lwp::GetFileAttributes(spec.GetText().str());
    // The failure value has to be ruled out first; in Win32 it has all bits set, so the directory
    // bit would seem to be set too.
    return attributes != lwp::INVALID_FILE_ATTRIBUTES && (attributes & lwp::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

TextString MakeFileUrl(const FileSpec& target, const FileSpec& base)
{
    if (target.IsUrl()) return target.FormatPath(kPathStyleUrl);
    FileSpec file(target);
    // With its closing separator a folder keeps a slash at the end of the link, and
    // MakeRelativeToBase sees it as a folder.
    if (NamesDirectory(file)) file.AddTrailingSeparator();
    // A relative target is passed on with its slashes turned, without being resolved against base.
    if (!file.IsAbsolute()) return file.FormatPath(kPathStyleSlashes);

    FileSpec folder(base);
    // base may be the page itself or its folder. For a file the folder around it is taken, as
    // relative links start from there.
    if (!NamesDirectory(folder)) folder = folder.GetDirectory();
    folder.AddTrailingSeparator();
    file.SetBasePath(folder);
    FileSpec relative(file);
    // With base "c:\out\index.html" the target "c:\out\img\a.png" becomes "img/a.png". A target on
    // another drive has no relative form and goes on to the full URL.
    if (relative.MakeRelativeToBase()) return relative.FormatPath(kPathStyleSlashes);
    const TextString slashes = file.FormatPath(kPathStyleSlashes);
    return (file.IsUnc() ? TextString("file:") : TextString("file:///")) + slashes;
}
