#include "EquationCount.h"

#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EditPosition.h"
#include "EquationNumbers.h"
#include "ParagraphPart.h"
#include "grid/GridKinds.h"
#include "text/TexButtonNode.h"

namespace {

std::string PartToken(PartCursor& part)
{
    ByteBuffer buffer;
    const int length = part.PartRecordText(buffer);
    return length > 0 && buffer.GetData() ? std::string(buffer.GetData(), static_cast<std::size_t>(length)) : std::string();
}

// The markup of a token's labels and references, in order: what a reference
// shows depends on them alone.
std::string ReferenceMarks(std::string_view token)
{
    static constexpr std::string_view kMarks[] = {"\\QTSN{", "\\QTO{eqref}", "\\Qlb{", "\\Qlt{", "\\Qlx{"};
    std::string marks;
    for (std::size_t at = token.find('\\'); at != std::string_view::npos; at = token.find('\\', at + 1)) {
        for (std::string_view mark : kMarks) {
            if (token.compare(at, mark.size(), mark) != 0) continue;
            // To the end of the group after the mark (the key).
            std::size_t end = token.find('}', at + mark.size());
            if (mark.back() != '{' && end != std::string_view::npos) end = token.find('}', end + 1);
            if (end == std::string_view::npos) end = token.size() - 1;
            marks.append(token.substr(at, end + 1 - at));
            marks.push_back('\n');
            break;
        }
    }
    return marks;
}

// The displays of a part in the count's order. A display inside another
// one's cell (split in an equation) is part of that display's rows and no
// display of the count: collected, it took the numbers of the displays after
// it, and the last of them counted its own rows.
void CollectCountedDisplays(Element& node, std::vector<DisplayNode*>& out)
{
    if (auto* display = dynamic_cast<DisplayNode*>(&node)) {
        out.push_back(display);
        return;
    }
    const int count = node.PeekChildCount();
    for (int i = 1; i <= count; ++i)
        if (Element* child = node.PeekChild(i)) CollectCountedDisplays(*child, out);
}

void CollectReferences(Element& node, std::vector<TexButtonNode*>& out)
{
    if (auto* button = dynamic_cast<TexButtonNode*>(&node); button && !button->CountedReferenceKey().IsEmpty()) out.push_back(button);
    const int count = node.PeekChildCount();
    for (int i = 1; i <= count; ++i)
        if (Element* child = node.PeekChild(i)) CollectReferences(*child, out);
}

}  // namespace

bool EquationCount::Recount(DocumentFile* file, CursorOwner owner, TagProperties* tags)
{
    if (!file) return false;
    PartCursor walk(file, owner, tags);
    if (!walk.ToFirst()) return false;
    std::string classLine, preamble;
    file->NumberingSetting(classLine, preamble);
    filtercore::EquationNumbering numbering;
    numbering.Begin(classLine.empty() ? std::string_view("article") : std::string_view(classLine), preamble);
    withDisplays_.clear();
    readParts_.clear();
    const std::map<std::string, std::string> marksBefore = std::move(withMarks_);
    withMarks_.clear();
    counted_ = true;
    bool changed = false;
    do {
        std::string token = PartToken(walk);
        if (token.empty()) continue;
        // Every token is read: a heading's or an environment's tag in its
        // header counts, too.
        const std::string reference = walk.ElementReference().str();
        if (filtercore::EquationNumbering::ReadsToken(token)) readParts_.insert(reference);
        if (std::string marks = ReferenceMarks(token); !marks.empty()) withMarks_[reference] = std::move(marks);
        numbering.NumberToken(token);
        const std::vector<std::vector<std::string>>& numbers = numbering.DisplayNumbers();
        if (numbers.empty()) continue;
        withDisplays_[reference] = numbers;
        // The part is loaded for its displays and let go again: the cache
        // may drop it, and Apply numbers it when it is read in again.
        PartContext* loaded = walk.LoadPart();
        changed = Apply(walk, ParagraphPart::ContextOf(loaded)) || changed;
        if (loaded) walk.ReturnPart(loaded);
    } while (walk.ToNext());
    // A reference may stand before its label: the references are given
    // their numbers once every label is counted.
    // Only parts whose references may show another number are loaded: all
    // of them when a label's number changed, else those whose labels and
    // references changed (an edit elsewhere changes nothing they show).
    const bool labelsChanged = numbering.Labels() != labels_;
    labels_ = numbering.Labels();
    if (withMarks_.empty() || !walk.ToFirst()) return changed;
    do {
        const auto marks = withMarks_.find(walk.ElementReference().str());
        if (marks == withMarks_.end()) continue;
        if (!labelsChanged) {
            const auto before = marksBefore.find(marks->first);
            if (before != marksBefore.end() && before->second == marks->second) continue;
        }
        PartContext* loaded = walk.LoadPart();
        changed = Apply(walk, ParagraphPart::ContextOf(loaded)) || changed;
        if (loaded) walk.ReturnPart(loaded);
    } while (walk.ToNext());
    return changed;
}

bool EquationCount::Apply(PartCursor& part, DocumentContext* context) const
{
    // A count that found no display and no label or reference has nothing
    // to give any part.
    if (!context || !context->Root() || (withDisplays_.empty() && withMarks_.empty())) return false;
    const std::string reference = part.ElementReference().str();
    bool changed = false;
    if (const auto found = withDisplays_.find(reference); found != withDisplays_.end()) {
        const DisplayNumbers& numbers = found->second;
        std::vector<DisplayNode*> displays;
        CollectCountedDisplays(*context->Root(), displays);
        for (std::size_t i = 0; i < displays.size(); ++i)
            changed = displays[i]->SetCountedNumbers(i < numbers.size() ? numbers[i] : std::vector<std::string>()) || changed;
    }
    if (withMarks_.count(reference) != 0) {
        std::vector<TexButtonNode*> references;
        CollectReferences(*context->Root(), references);
        for (TexButtonNode* button : references) {
            const auto number = labels_.find(button->CountedReferenceKey().view());
            const std::string shown = number != labels_.end() ? number->second : std::string();
            changed = button->SetCountedNumber(TextString(shown.c_str(), static_cast<int>(shown.size()))) || changed;
        }
    }
    if (changed) context->InvalidateLayout(0);
    return changed;
}

// The part's element reference, asked for only when the last count keeps
// something by reference (in a document with no display, label or
// reference nothing is).
std::string EquationCount::ReferenceIfKept(PartCursor& part, bool kept) const
{
    return kept || !withMarks_.empty() ? part.ElementReference().str() : std::string();
}

bool EquationCount::Concerns(PartCursor& part) const
{
    const std::string reference = ReferenceIfKept(part, !withDisplays_.empty());
    if (withDisplays_.count(reference) != 0) return true;
    return ConcernsToken(reference, PartToken(part));
}

bool EquationCount::ConcernsPutBack(PartCursor& part) const
{
    const std::string reference = ReferenceIfKept(part, !readParts_.empty());
    if (readParts_.count(reference) != 0) return true;
    const std::string token = PartToken(part);
    return filtercore::EquationNumbering::ReadsToken(token) || ConcernsToken(reference, token);
}

bool EquationCount::ConcernsToken(const std::string& reference, const std::string& token) const
{
    const auto marks = withMarks_.find(reference);
    if (ReferenceMarks(token) != (marks != withMarks_.end() ? marks->second : std::string())) return true;
    for (std::string_view word : {"\\EQN", "counter", "theequation", "subequations", "\\appendix"})
        if (token.find(word) != std::string::npos) return true;
    return false;
}
