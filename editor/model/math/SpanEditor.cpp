#include "math/SpanEditor.h"

#include <algorithm>
#include <memory>

#include "AttrChain.h"
#include "Element.h"
#include "ListNodePositions.h"

namespace {

constexpr int kMaxDepth = 64;

// The entry a group node pushes on the tag path: a tagged group with its
// tag, a mathematics zone, else a plain group.
void PushGroup(SpanEditorState& path, Element* node)
{
    if (TagRef* tag = node->GetTag()) {
        path.Push(SpanEditorState::kTaggedRun, tag);
    } else {
        path.Push(node->Kind() == kKindMath ? 2 : 1, nullptr);
    }
}

// The pattern's own items: a pattern that is one group stands for its
// content, whose tags the matched text must carry.
Element* PatternBody(Element* pattern, SpanEditorState& path)
{
    Element* body = pattern;
    while (body && body->ChildCount() == 1 && body->ChildAt(1) && body->ChildAt(1)->IsGroupKind()) {
        body = body->ChildAt(1);
        PushGroup(path, body);
    }
    return body;
}

}  // namespace

SpanEditor::SpanEditor(Element* pattern, std::uint32_t flags, std::int32_t matchMode) : flags_(flags), matchMode_(matchMode)
{
    // The path is filled here, after every member is made: filled in the
    // initialiser list it was emptied again by its own construction, so a
    // formula pattern also matched the same letters in text.
    pattern_ = PatternBody(pattern, patternPath_);
    partCount_ = pattern_ ? pattern_->ChildCount() : 0;
    const bool backward = (flags_ & kBackward) != 0;
    if (matchMode_ == 3) {
        compareMode_ = partCount_ == 1 ? 3 : (backward ? 1 : 2);
    } else {
        compareMode_ = partCount_ == 1 ? matchMode_ : 0;
    }
}

bool SpanEditor::MatchAt(Element* root, int first, const SpanEditorState& path, DocumentContext* context, int& last, AttrChain** innerStart,
                         AttrChain** innerEnd)
{
    // The items of the pattern against the items from first on, in order;
    // the tags in force must cover the pattern's.
    if (!patternPath_.Covers(path)) return false;
    const int count = root->ChildCount();
    if (first < 1 || first + partCount_ - 1 > count) return false;
    for (int k = 1; k <= partCount_; ++k) {
        Element* item = root->ChildAt(first + k - 1);
        Element* wanted = pattern_->ChildAt(k);
        if (!item || !wanted) return false;
        // A word at either end of a longer pattern may match a part of the
        // document's word (its end first, its start last); a lone pattern
        // item anywhere inside it under mode 3.
        std::int32_t mode = 0;
        if (partCount_ == 1) {
            mode = compareMode_;
        } else if (matchMode_ == 3) {
            mode = k == 1 ? 2 : (k == partCount_ ? 1 : 0);
        }
        if (item->IsGroupKind() && !wanted->IsGroupKind()) return false;
        AttrChain* s = nullptr;
        AttrChain* e = nullptr;
        const std::uint32_t itemFlags = (flags_ & ~(kBackward | kWholeWords)) | ((flags_ & kWholeWords) ? 2u : 0u);
        const std::int32_t answer = item->FindPattern(wanted, mode, itemFlags, nullptr, nullptr, &s, &e, context);
        if (answer == 0 || !item->IsWordKind()) {
            // Only a word's answer is a place inside the item.
            delete s;
            delete e;
            s = e = nullptr;
            if (answer == 0) return false;
        }
        if (k == 1 && innerStart) {
            *innerStart = s;
        } else {
            delete s;
        }
        if (k == partCount_ && innerEnd) {
            *innerEnd = e;
        } else {
            delete e;
        }
    }
    last = first + partCount_ - 1;
    return true;
}

bool SpanEditor::Search(Element* root, int from, int to, const SpanEditorState& path, AttrChain** outStart, AttrChain** outEnd,
                        DocumentContext* context, int depth)
{
    if (!root || depth > kMaxDepth) return false;
    const int count = root->ChildCount();
    // A part of a structure with fewer items than the pattern cannot hold
    // it as a whole.
    if (matchMode_ == 0 && root->IsPartListKind() && count < partCount_) return false;
    // Two lists of the same kind compared whole must hold as many items.
    if (matchMode_ == 0 && root != pattern_ && root->Kind() == pattern_->Kind() && root->IsPartListKind() && count != partCount_)
        return false;
    const bool backward = (flags_ & kBackward) != 0;
    const int lo = from + 1;
    const int hi = to;
    auto tryAt = [&](int first) -> bool {
        AttrChain* innerStart = nullptr;
        AttrChain* innerEnd = nullptr;
        int last = 0;
        if (!MatchAt(root, first, path, context, last, &innerStart, &innerEnd)) return false;
        if (last > hi) {
            delete innerStart;
            delete innerEnd;
            return false;
        }
        // Positions in the items when the ends lie inside words, else
        // before the first and after the last item.
        auto* start = new AttrChain(root, innerStart ? first : first - 1);
        if (innerStart) start->SetNext(innerStart);
        auto* end = new AttrChain(root, last);
        if (innerEnd) end->SetNext(innerEnd);
        *outStart = start;
        *outEnd = end;
        return true;
    };
    if (matchMode_ != 3) {
        // Anchored at the near end of the stretch.
        const int first = backward ? hi - partCount_ + 1 : lo;
        return tryAt(first);
    }
    for (int i = backward ? hi : lo; backward ? i >= lo : i <= hi; i += backward ? -1 : 1) {
        const int first = backward ? i - partCount_ + 1 : i;
        if (first >= lo && tryAt(first)) return true;
        // Inside the item: its parts (a structure) or its children (a
        // group), each searched whole.
        Element* item = root->ChildAt(i);
        if (!item || item->IsWordKind() || pattern_ == item) continue;
        SpanEditorState inner;
        inner.Assign(path);
        const int parts = item->PeekChildCount();
        if (item->IsGroupKind()) PushGroup(inner, item);
        if (item->IsMathKind()) inner.Push(2, nullptr);
        for (int p = backward ? parts : 1; backward ? p >= 1 : p <= parts; p += backward ? -1 : 1) {
            Element* part = item->IsGroupKind() ? nullptr : item->PeekChild(p);
            Element* target = item->IsGroupKind() ? item : part;
            if (!target) continue;
            AttrChain* s = nullptr;
            AttrChain* e = nullptr;
            if (Search(target, 0, target->ChildCount(), inner, &s, &e, context, depth + 1)) {
                if (item->IsGroupKind()) {
                    // The group is the container searched: its positions
                    // are already in it.
                    *outStart = new AttrChain(root, i);
                    (*outStart)->SetNext(s);
                    *outEnd = new AttrChain(root, i);
                    (*outEnd)->SetNext(e);
                } else {
                    auto* start = new AttrChain(root, i);
                    auto* at = new AttrChain(item, p);
                    at->SetNext(s);
                    start->SetNext(at);
                    auto* end = new AttrChain(root, i);
                    auto* atEnd = new AttrChain(item, p);
                    atEnd->SetNext(e);
                    end->SetNext(atEnd);
                    *outStart = start;
                    *outEnd = end;
                }
                return true;
            }
            if (item->IsGroupKind()) break;
        }
    }
    return false;
}

bool SpanEditor::Run(Element* root, AttrChain* from, AttrChain* to, AttrChain** outStart, AttrChain** outEnd, DocumentContext* context)
{
    if (!root || !outStart || !outEnd) return false;
    *outStart = nullptr;
    *outEnd = nullptr;
    const int count = root->ChildCount();
    const int lo = from ? std::max(0, std::min(from->Index(), count)) : 0;
    const int hi = to ? std::max(lo, std::min(to->Index(), count)) : count;
    if (!pattern_ || partCount_ == 0) {
        // An empty pattern is complete at once: it matches where the
        // stretch begins.
        *outStart = new AttrChain(root, lo);
        *outEnd = new AttrChain(root, lo);
        return true;
    }
    SpanEditorState path;
    if (root->IsGroupKind()) PushGroup(path, root);
    return Search(root, lo, hi, path, outStart, outEnd, context, 0);
}

namespace {

bool RunMatcher(Element* pattern, std::uint32_t options, std::int32_t mode, DocumentContext* context, Element* root, AttrChain* from,
                AttrChain* to, AttrChain** outStart, AttrChain** outEnd)
{
    SpanEditor editor(pattern, options, mode);
    return editor.Run(root, from, to, outStart, outEnd, context);
}

}  // namespace

void SpanEditor::Install() { SetSpanMatcher(&RunMatcher); }
