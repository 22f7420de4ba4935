/*
 * Lets a document edit one part of its parent's file without owning that file. Binding lends the
 * parent's file and tag store to this object's own holders, and every later part operation goes
 * through them under this document's identity and kind. Unbinding must release the part while the
 * file is still held, then let go of the pointers without deleting them. View settings come from
 * the document's slots in note view mode, otherwise from the application settings.
 */
#include "LumenwriteSubDoc.h"

#include "DocumentHost.h"
#include "DocumentProperties.h"
#include "RequestAdapter.h"
#include "TagPropertyStore.h"
#include "settings/IniDbase.h"
#include "settings/RegistryStore.h"

namespace {

constexpr int kSlotNoteViewSettings = 82;
constexpr int kSlotNoteViewPercent = 83;
// The store mode of a part written into its database.
constexpr int kStorePartMode = 2;

int SettingInt(int section, int key, int fallback)
{
    int value = fallback;
    IniDbase* settings = GetDocumentHost() ? GetDocumentHost()->Settings() : nullptr;
    // A failed read resets the value, so nothing GetInt may have written to it gets through.
    if (!settings || !settings->GetInt(section, key, value, RegistryStore::kHiveUserThenMachine)) value = fallback;
    return value;
}

bool SlotValue(DocumentProperties* properties, int slot, std::int32_t& out)
{
    const void* data = nullptr;
    int length = 0, kind = 0;
    // For a slot of the value kind the number itself arrives in length; data is not used.
    if (!properties || !properties->GetSlot(slot, data, length, kind) || kind != DocumentProperties::kKindValue) return false;
    out = length;
    return true;
}

}  // namespace

void LumenwriteDoc::BorrowContent(DocumentFileObject* file, TagPropertyStore* tags, int documentNumber)
{
    documentFile_.reset(file);
    tagStore_.reset(tags);
    requestAdapter_ = std::make_unique<RequestAdapter>(*this);
    requestAdapter_->SetDocumentNumber(documentNumber);
}

// Uses release, not reset: the parent still holds the same file and tag store, and destroying them
// here would leave it with dangling pointers.
void LumenwriteDoc::ReturnContent()
{
    (void)documentFile_.release();
    (void)tagStore_.release();
    requestAdapter_.reset();
}

LumenwriteSubDoc::~LumenwriteSubDoc() { LumenwriteSubDoc::DeleteContents(); }

bool LumenwriteSubDoc::BindToParent(const char* initialText, std::uint32_t length)
{
    // Kind 0 names the parent's own part: a sub-document never takes it.
    if (!parent_ || !parent_->File() || GetKind() == 0) return false;
    BorrowContent(parent_->File(), parent_->Tags(), parent_->DocumentNumber());
    bound_ = true;
    // File() and Tags() work here only because the content was borrowed first; a failed open
    // undoes the loan but keeps parent_.
    if (!File()->OpenPart(Identity(), Tags(), static_cast<std::uint32_t>(GetKind()))) {
        ReturnContent();
        bound_ = false;
        return false;
    }
    if (initialText) File()->InsertParagraphText(Identity(), initialText, length);
    return bound_;
}

bool LumenwriteSubDoc::InsertParagraphText(const char* text, std::uint32_t length)
{
    if (!bound_) return false;
    return File()->InsertParagraphText(Identity(), text ? text : "", text ? length : 0);
}

// Safe to repeat, as the destructor does: bound_ guards the release. Clearing parent_ means
// SetParentDocument must come before another bind.
void LumenwriteSubDoc::DeleteContents()
{
    if (bound_) {
        File()->ReleaseDocument(Identity(), static_cast<std::uint32_t>(GetKind()));
        ReturnContent();
        bound_ = false;
        parent_ = nullptr;
    }
    LumenwriteDoc::DeleteContents();
}

bool LumenwriteSubDoc::StorePart(int) { return bound_ && File()->SaveToStore(GetKind(), Identity(), Tags(), kStorePartMode); }

bool LumenwriteSubDoc::ReadPartAsTeX(ByteBuffer& out) { return bound_ && File()->GetPartAsTeX(Identity(), out); }

bool LumenwriteSubDoc::ReadPartText(ByteBuffer& out) { return bound_ && File()->CopyPart(Identity(), out); }

int LumenwriteSubDoc::ClassifyReference(const TextString& reference, bool targetOnly)
{
    const int answer = LumenwriteDoc::ClassifyReference(reference, targetOnly);
    // Only the base answer 1 passes through; any other, say 0 or 3, becomes 5.
    return answer == 1 ? 1 : 5;
}

int LumenwriteSubDoc::ListTargets(ByteBuffer& list, std::uint32_t mask) { return parent_ ? parent_->ListTargets(list, mask) : 0; }

bool LumenwriteSubDoc::GetSavedViewFlags(std::uint32_t& flags) const
{
    std::int32_t value = 0;
    // A stored -1 counts as unset, while 0 is a valid set of flags; for the zoom below, 0 is the
    // unset value.
    if (!noteViewMode_ || !SlotValue(GetDocumentProperties(), kSlotNoteViewSettings, value) || value == -1) return false;
    flags = static_cast<std::uint32_t>(value);
    return true;
}

bool LumenwriteSubDoc::GetSavedZoom(std::int32_t& zoom) const
{
    std::int32_t value = 0;
    if (!noteViewMode_ || !SlotValue(GetDocumentProperties(), kSlotNoteViewPercent, value) || value == 0) return false;
    zoom = value;
    return true;
}

std::int32_t LumenwriteSubDoc::GetZoom() const
{
    std::int32_t zoom = 0;
    if (GetSavedZoom(zoom) && zoom != 0) return zoom;
    // Keeps the low 16 bits: 100 stays 100, but a stored -1 would give 65535.
    return SettingInt(680, 684, 100) & 0xFFFF;
}

std::uint32_t LumenwriteSubDoc::GetViewFlags() const
{
    std::uint32_t flags = 0;
    if (GetSavedViewFlags(flags)) return flags;
    return static_cast<std::uint32_t>(SettingInt(680, 683, 0));
}
