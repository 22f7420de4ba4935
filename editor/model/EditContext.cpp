/*
 * Holds the tags of one piece of edited content: one optional paragraph tag and an ordered array
 * of text tags, which other code can change, compare, copy and push into drawing state. The text
 * tag array is created on first need, and its slots below textTagCount_ are filled, so loops up to
 * that count dereference entries unchecked. A change of section level goes through OnContentChange
 * to the document. That call and the other document requests at the end pass on to ContextDocument
 * and answer 0, false or null when there is no document. Refused tag combinations are reported
 * through the alert sink of the global services.
 */
#include "EditContext.h"

#include <algorithm>

#include "AppAlerts.h"
#include "OptionSlots.h"
#include "TagPropertyIds.h"
#include "AlertIds.h"

namespace {

// A mask, not a bit index: flags 6 contains it (6 & 4 = 4), flags 3 does not.
constexpr std::int32_t kExcludesEnvironmentBit = 4;


// Two absent tags count as the same; an absent and a present one do not.
bool SameTag(const TagRef* a, const TagRef* b)
{
    if (!a || !b) return a == b;
    return TagEquals(*a, *b);
}

}  // namespace

ContextTagStore::~ContextTagStore() = default;
ContextDocument::~ContextDocument() = default;
ContextAlertSink::~ContextAlertSink() = default;
ContextExtra::~ContextExtra() = default;


// Without a sink the alert is dropped silently, so callers must not rely on the user having seen
// it.
void PostContextAlert(std::int32_t kind, std::int32_t stringId)
{
    if (ContextAlertSink* sink = Services().contextAlerts) sink->PostAlertString(kind, stringId);
}

// Identity is the store pointer plus the id, so equal ids from different stores are different
// tags. The kind is not compared.
bool TagEquals(const TagRef& a, const TagRef& b) { return a.store == b.store && a.tagId == b.tagId; }

// Answers 0 for a tag of another kind, without a store or without the property; SetParagraphTag
// relies on 0 meaning "no section".
std::int32_t TagSectionLevel(const TagRef& tag)
{
    if (tag.kind != EditContext::kTagSection || !tag.store) return 0;
    std::int32_t level = 0;
    return tag.store->TagIntProperty(tag.tagId, TagProp::kSectionLevel, level) ? level : 0;
}

bool TagExcludesEnvironment(const TagRef& tag)
{
    std::int32_t flags = 0;
    if (!tag.store || !tag.store->TagIntProperty(tag.tagId, TagProp::kFlags, flags)) return false;
    return (flags & kExcludesEnvironmentBit) != 0;
}

std::int32_t NotifyContextChange(EditContext* context, std::int32_t type, std::int32_t code, void* item, void* extra)
{
    return context ? context->OnContentChange(type, code, item, extra) : 0;
}

// ---- Life ---------------------------------------------------------------------------

EditContext::EditContext(std::int32_t kind, EditContext* parent, ContextDocument* document)
    : kind_(kind), parent_(parent), document_(document), timeStamp_(DateStamp::Now())
{}

EditContext::~EditContext() = default;

void EditContext::PostAlert(std::int32_t stringId) const
{
    if (ContextAlertSink* sink = Services().contextAlerts) sink->PostAlertString(AlertInfo, stringId);
}

void EditContext::FreeTextTags()
{
    textTags_.reset();
    textTagCount_ = 0;
}

// ---- Tags ---------------------------------------------------------------------------

const TagRef* EditContext::GetTagAt(int index) const
{
    if (!textTags_ || index < 0 || index >= textTagCount_) return nullptr;
    return (*textTags_)[static_cast<size_t>(index)].get();
}

bool EditContext::ParagraphIsSection() const { return paragraphTag_ && paragraphTag_->GetKind() == kTagSection; }

// False means nothing changed, either because the tag is already set or because it was refused.
// True also covers a new tag that leaves the level alone, for which no content change is raised.
bool EditContext::SetParagraphTag(const TagRef& tag)
{
    std::int32_t oldLevel = 0;
    if (paragraphTag_) {
        if (TagEquals(*paragraphTag_, tag)) return false;
        if (textTagCount_ > 0 && tag.GetKind() == kTagSection) {
            PostAlert(alertid::kSectionWithTextTags);
            return false;
        }
        // Must be read before the assignment below overwrites the old tag. With no earlier tag the
        // old level stays 0.
        oldLevel = TagSectionLevel(*paragraphTag_);
        *paragraphTag_ = tag;
    } else {
        paragraphTag_ = std::make_unique<TagRef>(tag);
    }
    const std::int32_t newLevel = TagSectionLevel(tag);
    if (newLevel == oldLevel) return true;
    // Level 0 to 2 gives code 1, 2 to 0 gives 6, and 2 to 3 gives 3.
    const std::int32_t code = oldLevel == 0 ? 1 : (newLevel == 0 ? 6 : 3);
    OnContentChange(2, code, nullptr, nullptr);
    return true;
}

// A field tag goes to slot 0 and replaces a field tag already there; other kinds are appended.
// False means the tag was not added.
bool EditContext::AddTextTag(const TagRef& tag)
{
    if (ParagraphIsSection()) {
        PostAlert(alertid::kTextTagInSection);
        return false;
    }
    if (!textTags_) textTags_ = std::make_unique<std::array<std::unique_ptr<TagRef>, kMaxTextTags>>();
    auto& tags = *textTags_;
    if (tag.GetKind() == kTagField) {
        // Such a field tag drops the existing text tags first, so the insertion below starts from
        // an empty list.
        if (TagExcludesEnvironment(tag)) {
            for (auto& entry : tags) entry.reset();
            textTagCount_ = 0;
        }
        // Tested before the capacity check, because replacing in place needs no free slot and
        // works on a full array.
        if (textTagCount_ > 0 && tags[0]->GetKind() == kTagField) {
            // The field tag in front is replaced in its place.
            *tags[0] = tag;
            return true;
        }
        if (textTagCount_ >= kMaxTextTags) return false;
        // Runs from the back so that no entry is overwritten before it has moved: with two tags,
        // slot 1 moves to 2, then 0 to 1. The capacity check above keeps the first write inside
        // the array.
        for (int i = textTagCount_; i > 0; --i) tags[static_cast<size_t>(i)] = std::move(tags[static_cast<size_t>(i) - 1]);
        tags[0] = std::make_unique<TagRef>(tag);
        ++textTagCount_;
        return true;
    }
    if (textTagCount_ >= kMaxTextTags) return false;
    tags[textTagCount_] = std::make_unique<TagRef>(tag);
    ++textTagCount_;
    return true;
}

bool EditContext::RemoveLastTextTag()
{
    if (!textTags_ || textTagCount_ == 0) return false;
    --textTagCount_;
    (*textTags_)[textTagCount_].reset();
    // An empty list gives up its array as well; AddTextTag allocates a new one when needed.
    if (textTagCount_ == 0) FreeTextTags();
    return true;
}

bool EditContext::HasListTextTag(bool lastOnly) const
{
    if (textTagCount_ == 0) return false;
    if (lastOnly) return GetTagAt(textTagCount_ - 1)->GetKind() == kTagList;
    for (int i = 0; i < textTagCount_; ++i)
        if (GetTagAt(i)->GetKind() == kTagList) return true;
    return false;
}

// Answers 7 for the same paragraph tag, equal counts and equal compared tags; 3 or 2 when the
// compared tags lead this list, with or without the same paragraph tag; 5 for the same paragraph
// tag and no text tags on either side; otherwise 1 or 0 for the paragraph tag alone.
std::int32_t EditContext::MatchTags(const EditContext& other, std::int32_t mode) const
{
    const bool sameParagraph = SameTag(paragraphTag_.get(), other.paragraphTag_.get());
    const int n = textTagCount_;
    const int c = other.textTagCount_;
    // Mode 3 leaves the other side's last tag out. With n = 2 and c = 3, k is 2; if both tags
    // match under the same paragraph tag the answer is 2 + 1 = 3.
    const int k = std::max(mode == 3 ? c - 1 : c, 0);
    if (n > 0 && n >= k) {
        bool equal = true;
        for (int i = 0; i < k && equal; ++i) equal = TagEquals(*GetTagAt(i), *other.GetTagAt(i));
        if (equal) return (sameParagraph && n == c) ? 7 : 2 + (sameParagraph ? 1 : 0);
        return sameParagraph ? 1 : 0;
    }
    if (sameParagraph && n == 0 && c == 0) return 5;
    return sameParagraph ? 1 : 0;
}

bool EditContext::IsBareDefaultParagraph() const
{
    if (textTagCount_ != 0 || !paragraphTag_ || !document_) return false;
    ContextTagStore* store = document_->TagStore();
    return store && store->IsDefaultParagraph(*paragraphTag_);
}

// Makes own copies of the tags, so the two contexts share no TagRef. No content change is raised
// here.
void EditContext::CopyTagsFrom(const EditContext& other)
{
    if (other.paragraphTag_) paragraphTag_ = std::make_unique<TagRef>(*other.paragraphTag_);
    else paragraphTag_.reset();
    if (other.textTagCount_ == 0) {
        FreeTextTags();
        return;
    }
    if (!textTags_) textTags_ = std::make_unique<std::array<std::unique_ptr<TagRef>, kMaxTextTags>>();
    // Covers the whole array, not just the copied count, so leftovers go: copying one tag over
    // three clears slots 1 and 2.
    for (int i = 0; i < kMaxTextTags; ++i) {
        auto& slot = (*textTags_)[static_cast<size_t>(i)];
        if (i < other.textTagCount_) {
            if (slot) *slot = *other.GetTagAt(i);
            else slot = std::make_unique<TagRef>(*other.GetTagAt(i));
        } else {
            slot.reset();
        }
    }
    textTagCount_ = other.textTagCount_;
}

std::int32_t EditContext::MergeFrom(const EditContext* source, const EditContext* replacement, bool& changed, MergeState& state,
                                    TextDrawState*)
{
    // The matching half: it compares with source, changes no tags, and records in status that the
    // comparison has been made, so later calls answer 1 at once.
    if (state.mode == 1 || !state.active) {
        if (state.status != 0) return 1;
        if (!source) return 0;
        std::int32_t answer = 0;
        if (SameTag(paragraphTag_.get(), source->paragraphTag_.get())) {
            if (state.flags & 2) {
                if (textTagCount_ != source->textTagCount_) {
                    answer = 1;
                } else {
                    answer = 1;
                    for (int i = 0; i < textTagCount_; ++i)
                        if (!TagEquals(*GetTagAt(i), *source->GetTagAt(i))) answer = 0;
                }
            } else if (textTagCount_ >= source->textTagCount_) {
                // Source's tags must lead this list in order: source A matches A, B but not B, A.
                // A shorter list here keeps the answer 0.
                answer = 1;
                for (int i = 0; i < source->textTagCount_; ++i)
                    if (!TagEquals(*GetTagAt(i), *source->GetTagAt(i))) answer = 0;
            }
        } else {
            // A bare default paragraph as source matches any differing paragraph tag.
            answer = source->IsBareDefaultParagraph() ? 1 : 0;
        }
        state.status = 1;
        return answer;
    }

    // The replacing half works once per state: each way out sets status to 2 and answers 2, so
    // changed, not the result, tells whether a replacement was applied.
    if (state.status == 2) return 2;
    auto end = [&] {
        state.status = 2;
        return 2;
    };
    const bool sourceBare = source && source->IsBareDefaultParagraph();
    const bool replacementBare = replacement && replacement->IsBareDefaultParagraph();
    // Submodes 1 and 5 stop at a bare source, 2 and 4 only when source and replacement are both
    // bare, and 6 goes on regardless.
    switch (state.subMode) {
    case 1:
    case 5:
        if (sourceBare) return end();
        break;
    case 2:
    case 4:
        if (sourceBare && replacementBare) return end();
        break;
    case 6: break;
    default: return end();
    }
    if (!replacement) return end();
    if (state.subMode == 1 || state.subMode == 6) {
        if (textTagCount_ > 0 && replacement->ParagraphIsSection()) {
            PostAlert(alertid::kSectionWithTextTags);
            return end();
        }
        if (replacement->textTagCount_ > 0 && ParagraphIsSection()) {
            PostAlert(alertid::kTextTagInSection);
            return end();
        }
    }
    if (replacement != this) CopyTagsFrom(*replacement);
    // Set even when the replacement is this very context and nothing was copied.
    changed = true;
    return end();
}

bool EditContext::PushStyles(TextDrawState& state)
{
    ContextTagStore* store = document_ ? document_->TagStore() : nullptr;
    if (!store) return textTagCount_ > 0;
    std::uint32_t refresh = 0;
    if (textTagCount_ > 0) {
        // The |= calls the store for each tag whatever earlier calls returned, so all styles are
        // pushed in list order. The paragraph tag's style is pushed only when there are no text
        // tags.
        for (int i = 0; i < textTagCount_; ++i) refresh |= store->PushTagStyle(state, *GetTagAt(i));
    } else if (paragraphTag_) {
        refresh |= store->PushTagStyle(state, *paragraphTag_);
    }
    if (refresh) state.SetDirty(false);
    return textTagCount_ > 0;
}

// The index counts from 1: index 2 reads the tag at position 1. Index 0 or one past the end stores
// 0 in slot 2.
void EditContext::SetOptionSlots(OptionSlots& slots, bool withParagraph, int index) const
{
    slots.SetSecond(1, (withParagraph && paragraphTag_) ? paragraphTag_->tagId : 0);
    const TagRef* tag = index > 0 ? GetTagAt(index - 1) : nullptr;
    slots.SetSecond(2, tag ? tag->tagId : 0);
}

// ---- Time stamp -------------------------------------------------------------------------

void EditContext::SetTimeStampFlag(bool flag)
{
    // Clearing the flag keeps the old stamp; only setting it takes the current time.
    timeStampFlag_ = flag ? 1 : 0;
    if (flag) timeStamp_ = DateStamp::Now();
}

// True also when both stamps are equal.
bool EditContext::CompareTimeStamp(const DateStamp& stamp) const { return timeStamp_.GetValue() >= stamp.GetValue(); }

// ---- The document -------------------------------------------------------------------------

std::int32_t EditContext::OnContentChange(std::int32_t type, std::int32_t code, void* item, void* extra)
{
    return document_ ? document_->OnContentChange(*this, type, code, item, extra) : 0;
}

bool EditContext::InsertElement(Element* element)
{
    if (!element || !document_) return false;
    return document_->InsertElement(*this, *element);
}

bool EditContext::ListEnvironmentText(TextString& out, std::int32_t count, TagProperties* store)
{
    return document_ ? document_->ListEnvironmentText(*this, out, count, store) : false;
}

bool EditContext::MakeUniqueLabel(TextString& name, std::int32_t kind)
{
    return document_ ? document_->MakeUniqueLabel(*this, name, kind) : false;
}

bool EditContext::FindLabel(const TextString& key, std::int32_t table) { return document_ ? document_->FindLabel(key, table) : false; }

bool EditContext::IsDocumentReadOnly() { return document_ ? document_->IsReadOnly() : false; }

DocumentServices* EditContext::GetDocumentServices() { return document_ ? document_->GetDocumentServices() : nullptr; }

void* EditContext::GetElementTable() { return document_ ? document_->GetElementTable() : nullptr; }
