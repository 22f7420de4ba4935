// FileSpec: a file name (path or URL) held as text together with
// the list of typed components the parser builds from that text.
//
// The parser understands Windows paths (drive letters, UNC names, both
// separators), URLs ("://", "mailto:", "news:"), relative paths with "." and
// "..", and the colon-separated paths of the classic Macintosh. The text is
// kept in a canonical form ("\" separators, "/" inside URLs).
#pragma once

#include <cstdint>

#include "TextString.h"

// One component of a parsed path. Its text runs from its start to the start
// of the next component; every list ends with an end component (kind 11)
// whose start is the end of the text.
struct PathComponent {
    enum Kind : int32_t {
        kColon = 0,  // colon after a drive or volume; separator after a leading "." / ".."
        kRootSeparator = 1,  // separator at the start of the path
        kRoot = 2,  // drive letter, volume name or UNC root ("\\server\share")
        kUrlPrefix = 3,  // "scheme://host", "mailto:", "news:"
        kParent = 4,  // ".."
        kSeparator = 5,
        kCurrent = 6,  // "."
        kName = 7,
        kDotNameDot = 8,  // the dot of a path that begins with a dot-name (".profile")
        kDotNameRest = 9,  // the rest of such a dot-name
        kQuery = 10,  // "?" and everything behind it
        kEnd = 11,
    };

    int32_t kind = kEnd;
    int32_t start = 0;
    PathComponent* next = nullptr;

    // Sets this component and appends a new empty one behind it; returns
    // the new one, which the parser fills next.
    PathComponent* SetAndAppend(int32_t newKind, int32_t newStart);
};

// Character sets of IsFileNameChar.
enum FileNameCharSet : int {
    kLongFileNameChars = 0,
    kShortFileNameChars = 1,
};

// True when the character may stand in a file name of the given set.
bool IsFileNameChar(int set, char ch);

// Path styles of FormatPath and SubPath.
enum PathStyle : int {
    kPathStyleDefault = 0,  // same as Windows
    kPathStyleWindows = 1,
    kPathStyleUnix = 2,
    kPathStyleMac = 3,  // classic Macintosh, ":" separated
    kPathStyleSlashes = 4,  // Windows with forward slashes
    kPathStyleUrl = 5,
};

class FileSpec {
public:
    FileSpec();
    FileSpec(const TextString& text);
    FileSpec(const FileSpec& other);
    // Joins a directory and a name; a relative directory is first made
    // absolute against the current directory.
    FileSpec(const FileSpec& directory, const TextString& name);
    virtual ~FileSpec();

    FileSpec& operator=(const FileSpec& other);
    void AssignText(const TextString& text);
    void Clear();

    // The path in canonical form, and the base path (empty when none).
    const TextString& GetText() const { return text_; }
    const TextString& GetBaseText() const { return baseText_; }
    const PathComponent* GetComponents() const { return components_; }
    bool IsEmpty() const { return text_.IsEmpty(); }

    // Queries.
    bool IsRelative() const;
    bool IsAbsolute() const;
    bool IsUrl() const;
    bool IsUnc() const;
    bool IsDirectoryForm() const;
    bool GetDepth(int& count) const;
    // 0 equal, -1 this path is a prefix of the other, 1 the other is a
    // prefix of this one, 2 different kinds; otherwise the case-blind
    // compare of the first differing text.
    int Compare(const FileSpec& other) const;
    bool IsUnderBase() const;
    bool Abbreviate(TextString& target, int limit, bool keepName) const;

    // Parts of a path.
    FileSpec GetDirectory() const;
    FileSpec GetAncestor(int n) const;
    FileSpec GetFileName(bool withoutExtension) const;
    FileSpec GetExtension() const;
    FileSpec GetRoot() const;
    void SplitName(int& nameStart, int& nameLength, int& extStart, int& extLength) const;
    TextString FormatPath(int style) const;
    // The path as messages show it to the user: the file system's own form
    // (a drive or share through its mapping, "/" separators); a URL as it
    // stands. The canonical text keeps "\" separators, which on this
    // system read as part of a name.
    TextString DisplayText() const;
    FileSpec SubPath(int style, int count) const;
    FileSpec GetFullPath() const;
    FileSpec GetShortPath() const;
    FileSpec GetLongPath() const;

    // Changes.
    void AppendPath(const FileSpec& other);
    bool SetBasePath(const FileSpec& other);
    bool Normalize();
    bool MakeRelativeToBase();
    bool AddTrailingSeparator();
    bool RemoveTrailingSeparator();
    // The extension carries its own dot (".tex"); an empty one removes the
    // old extension.
    void SetExtension(const char* extension);
    void SetExtensionText(const TextString& extension);
    bool ReplaceRoot(const FileSpec& other);

private:
    void Canonicalize();
    void Reparse();
    static PathComponent* CopyComponents(const PathComponent* list);
    static void FreeComponents(PathComponent*& list);
    static bool ComponentsMatch(const TextString& textA, const PathComponent* a, const TextString& textB, const PathComponent* b);
    // Walks base and path together; returns the first differing components.
    void MatchWithBase(const PathComponent*& pathAt, const PathComponent*& baseAt, const TextString& pathText,
                       const PathComponent* pathList) const;

    PathComponent* components_ = nullptr;
    TextString text_;
    PathComponent* baseComponents_ = nullptr;
    TextString baseText_;
};

// Builds the component list of a text; null for an empty text. The text may
// be rewritten in place (UNC roots get backslashes).
PathComponent* ParseFileSpec(TextString& text);

// The text by which an exported HTML page refers to a file: relative to the
// base when possible, else a "file:" URL; a URL target gives its own text.
TextString MakeFileUrl(const FileSpec& target, const FileSpec& base);
