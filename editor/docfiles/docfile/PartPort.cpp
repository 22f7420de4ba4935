/*
 * Passes an editor's requests on to the document file, with the port's own address as the key;
 * without a file, queries and saves answer false. The constructor opens the part, and the
 * destructor releases it only while attached_ is set.
 */
#include "PartPort.h"

#include <cstring>

PartPort::PartPort(std::uint32_t flags, DocumentFileObject* file, TagPropertyStore* tags, PartPortOwner* owner)
    : file_(file), tags_(tags), owner_(owner), flags_(flags)
{
    if (file_) attached_ = file_->OpenPart(Key(), tags_, flags_);
}

PartPort::~PartPort()
{
    if (attached_ && file_) file_->ReleaseDocument(Key(), flags_);
}

bool PartPort::ResetModified()
{
    modified_ = false;
    return file_ && file_->ResetModified(Key());
}

bool PartPort::IsModified()
{
    // The answer is kept for LastModified, which does not ask the file again.
    modified_ = file_ && file_->IsModified(Key());
    return modified_;
}

bool PartPort::IsLoading() const { return file_ && file_->IsLoading(); }

// Only the low 16 bits of the mode reach the file.
bool PartPort::Save(int mode) { return file_ && file_->SaveToStore(mode & 0xFFFF, Key(), tags_, 2); }

bool PartPort::CopyPart(ByteBuffer& out) { return file_ && file_->CopyPart(Key(), out); }

bool PartPort::GetPartAsTeX(ByteBuffer& out) { return file_ && file_->GetPartAsTeX(Key(), out); }

bool PartPort::Attach(const char* content)
{
    if (!content) {
        attached_ = false;
        return true;
    }
    if (!file_ || (flags_ & kEmbeddedEditor) == 0) return false;
    if (!file_->InsertParagraphText(Key(), content, static_cast<std::uint32_t>(std::strlen(content)))) return false;
    attached_ = true;
    return true;
}
