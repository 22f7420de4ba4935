/*
 * Fills, copies and clears marks that each own a private copy of the caller's bytes. Set shortens
 * the document name through JumpDocumentName and then copies the bytes, and the copy constructor
 * duplicates them again, so no two marks share a buffer.
 */
#include "JumpMark.h"

#include <cstring>

#include "FileSpec.h"
#include "RequestRouting.h"

JumpDocument::~JumpDocument() = default;

JumpMark::JumpMark(const JumpMark& other) : document_(other.document_), place_(other.place_), size_(other.size_), kind_(other.kind_)
{
    if (other.data_ && other.size_ != 0) {
        data_ = std::make_unique<std::uint8_t[]>(other.size_);
        std::memcpy(data_.get(), other.data_.get(), other.size_);
    } else {
        // The initialiser list has copied size and kind already; without bytes both go back to 0.
        size_ = 0;
        kind_ = 0;
    }
}

JumpMark::~JumpMark() = default;

TextString JumpDocumentName(const TextString& path, const TextString& title, const TextString& base)
{
    if (path.IsEmpty()) return title;
    if (base.IsEmpty()) return path;
    FileSpec folder(base);
    folder.AddTrailingSeparator();
    FileSpec spec(path);
    if (!spec.SetBasePath(folder) || !spec.MakeRelativeToBase()) return path;
    return spec.FormatPath(2);  // with forward slashes
}

void JumpMark::Set(const JumpDocument& document, const TextString& place, const void* data, std::uint32_t size, std::int32_t kind)
{
    kind_ = kind;
    document_ = JumpDocumentName(document.PathName(), document.Title(), GetAppFolderPath(kBaseFolderId));
    place_ = place;
    // Size stays 0 until the new bytes are in place, so size and buffer agree even if the
    // allocation throws.
    data_.reset();
    size_ = 0;
    if (data != nullptr && size != 0) {
        data_ = std::make_unique<std::uint8_t[]>(size);
        std::memcpy(data_.get(), data, size);
        size_ = size;
    }
}

void JumpMarkList::Clear()
{
    marks_.clear();
    marks_.shrink_to_fit();
    current_ = -1;
    flags_ = 0;
}
