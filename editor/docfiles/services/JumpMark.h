// Jump marks: places in documents that the editor can return to, kept in
// the application's list of marks. A mark names its document (the file
// name relative to the application's base folder, or the title of a
// document without a file), the place (a heading text) and carries the
// place as the caller serialised it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TextString.h"

// What a mark asks of the document it is set for.
class JumpDocument {
public:
    virtual ~JumpDocument();
    virtual TextString PathName() const = 0;
    virtual TextString Title() const = 0;
};

class JumpMark {
public:
    // The application's folder against which document names are shortened.
    static constexpr int kBaseFolderId = 10008;
    // The kind of the marks the application records when a window gets the focus.
    static constexpr std::int32_t kFocusKind = 3;

    JumpMark() = default;
    // Copies document, place, size and kind, and the data when there is
    // data of a size other than 0; a mark without data gets kind 0.
    JumpMark(const JumpMark& other);
    JumpMark& operator=(const JumpMark&) = delete;
    virtual ~JumpMark();

    virtual void Set(const JumpDocument& document, const TextString& place, const void* data, std::uint32_t size, std::int32_t kind);

    const TextString& Document() const { return document_; }
    const TextString& Place() const { return place_; }
    const std::uint8_t* Data() const { return data_.get(); }
    std::uint32_t Size() const { return size_; }
    std::int32_t Kind() const { return kind_; }

private:
    TextString document_;
    TextString place_;
    std::unique_ptr<std::uint8_t[]> data_;
    std::uint32_t size_ = 0;
    std::int32_t kind_ = 0;
};

class JumpMarkList {
public:
    JumpMarkList() = default;
    JumpMarkList(const JumpMarkList&) = delete;
    JumpMarkList& operator=(const JumpMarkList&) = delete;
    ~JumpMarkList() { Clear(); }

    // Destroys every mark and leaves the list empty.
    void Clear();
    std::vector<std::unique_ptr<JumpMark>>& Marks() { return marks_; }
    int Current() const { return current_; }
    void SetCurrent(int index) { current_ = index; }

private:
    std::vector<std::unique_ptr<JumpMark>> marks_;
    std::uint8_t flags_ = 0;
    int current_ = -1;
};

// The document name a mark records: the path made relative to base (the
// path as it is when that cannot be done), or the title without a path.
TextString JumpDocumentName(const TextString& path, const TextString& title, const TextString& base);
