// TagRef: a reference to one tag of a document's tag property store.
//
// The record is plain data of exactly 40 bytes, because it travels whole in
// the 40-byte block slot of a request (apply-tag requests carry it there)
// and is copied byte for byte with the packet. It never owns its store.
#pragma once

#include <cstdint>
#include <cstring>

class TextString;

// What a tag reference asks of the document's tag property store. The
// store of the document layer implements it.
class TagStore {
public:
    virtual ~TagStore() = default;
    // The integer property id of a tag; false when the tag does not set it.
    virtual bool TagIntProperty(std::int32_t tagId, int propertyId, std::int32_t& out) const = 0;
    // The store's own test of a tag of kind 3.
    virtual bool TestKind3Tag(std::int32_t tagId) const = 0;
    // The text property id of a tag; false when the tag does not set it (or
    // the store keeps no texts).
    virtual bool TagTextProperty(std::int32_t, int, TextString&) const { return false; }
};

struct TagRef {
    // Tag property whose two low bits say whether applying the tag changes
    // the document.
    static constexpr int kChangePropertyId = 5737;

    const TagStore* store;
    std::int32_t tagId;
    std::int32_t kind;
    std::uint8_t reserved[24];

    static TagRef Make(const TagStore* store, std::int32_t tagId, std::int32_t kind)
    {
        TagRef ref;
        std::memset(&ref, 0, sizeof ref);
        ref.store = store;
        ref.tagId = tagId;
        ref.kind = kind;
        return ref;
    }

    std::int32_t GetKind() const { return kind; }

    // The two low bits of property 5737 of the tag; 0 when it is unset or
    // there is no store.
    std::int32_t PropertyBits5737() const
    {
        std::int32_t value = 0;
        if (store == nullptr || !store->TagIntProperty(tagId, kChangePropertyId, value)) return 0;
        return value & 3;
    }

    // A tag of kind 3 that passes the store's test for such tags.
    bool IsKind3Tag() const { return kind == 3 && store != nullptr && store->TestKind3Tag(tagId); }
};

static_assert(sizeof(TagRef) == 40, "a TagRef fills a request's 40-byte block exactly");
