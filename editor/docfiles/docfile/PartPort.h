// The link between one editor and the part of the document it edits (the
// main text, or a "BIN%04d" part such as a page header): made with the
// part opened, destroyed with the part released, and answering the
// editor's document questions by passing itself to the document file as
// the part's key.
#pragma once

#include <cstdint>

#include "DocumentFileObject.h"

// The editing object that made a port: its document and a second service.
class PartPortOwner {
public:
    virtual ~PartPortOwner() = default;
    virtual void* OwnerDocument() = 0;
    virtual void* OwnerService() = 0;
};

class PartPort {
public:
    // Flags: 0x400 asks for a copy of the "Abstract" part, 0x4000 marks an
    // editor drawn into a window embedded in a view.
    static constexpr std::uint32_t kEmbeddedEditor = 0x4000;

    PartPort(std::uint32_t flags, DocumentFileObject* file, TagPropertyStore* tags, PartPortOwner* owner);
    virtual ~PartPort();
    PartPort(const PartPort&) = delete;
    PartPort& operator=(const PartPort&) = delete;

    virtual bool ResetModified();
    virtual bool IsModified();
    virtual bool IsLoading() const;
    virtual bool Save(int mode);
    virtual bool CopyPart(ByteBuffer& out);
    virtual bool GetPartAsTeX(ByteBuffer& out);
    // Null content lets the part go; an embedded editor's content is added
    // to its part as paragraph text. Other content is not taken (the
    // document file has no loading of a part from content).
    virtual bool Attach(const char* content);
    virtual PartPortOwner* Owner() const { return owner_; }
    virtual void* OwnerService() { return owner_ ? owner_->OwnerService() : nullptr; }
    virtual void* OwnerDocument() { return owner_ ? owner_->OwnerDocument() : nullptr; }
    virtual std::uint32_t Flags() const { return flags_; }
    virtual void SetFlags(std::uint32_t flags) { flags_ = flags; }

    bool IsAttached() const { return attached_; }
    bool LastModified() const { return modified_; }
    const void* Key() const { return this; }

private:
    DocumentFileObject* file_;
    TagPropertyStore* tags_;
    PartPortOwner* owner_;
    std::uint32_t flags_;
    bool modified_ = false;
    bool attached_ = false;
};
