#include "EquationCount.h"

#include <string_view>
#include <vector>

#include "ByteBuffer.h"
#include "DocumentContext.h"
#include "EditPosition.h"
#include "EquationNumbers.h"
#include "ParagraphPart.h"
#include "grid/GridKinds.h"

namespace {

std::string PartToken(PartCursor& part)
{
    ByteBuffer buffer;
    const int length = part.PartRecordText(buffer);
    return length > 0 && buffer.GetData() ? std::string(buffer.GetData(), static_cast<std::size_t>(length)) : std::string();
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
    counted_ = true;
    bool changed = false;
    do {
        std::string token = PartToken(walk);
        if (token.empty()) continue;
        numbering.NumberToken(token);
        const std::vector<std::vector<std::string>>& numbers = numbering.DisplayNumbers();
        if (numbers.empty()) continue;
        withDisplays_[walk.ElementReference().str()] = numbers;
        // The part is loaded for its displays and let go again: the cache
        // may drop it, and Apply numbers it when it is read in again.
        PartContext* loaded = walk.LoadPart();
        changed = Apply(walk, ParagraphPart::ContextOf(loaded)) || changed;
        if (loaded) walk.ReturnPart(loaded);
    } while (walk.ToNext());
    return changed;
}

bool EquationCount::Apply(PartCursor& part, DocumentContext* context) const
{
    if (!context || !context->Root()) return false;
    const auto found = withDisplays_.find(part.ElementReference().str());
    if (found == withDisplays_.end()) return false;
    const DisplayNumbers& numbers = found->second;
    std::vector<DisplayNode*> displays;
    CollectDisplays(*context->Root(), displays);
    bool changed = false;
    for (std::size_t i = 0; i < displays.size(); ++i)
        changed = displays[i]->SetCountedNumbers(i < numbers.size() ? numbers[i] : std::vector<std::string>()) || changed;
    if (changed) context->InvalidateLayout(0);
    return changed;
}

bool EquationCount::Concerns(PartCursor& part) const
{
    if (withDisplays_.count(part.ElementReference().str()) != 0) return true;
    const std::string token = PartToken(part);
    for (std::string_view word : {"\\EQN", "counter", "theequation", "subequations", "\\appendix"})
        if (token.find(word) != std::string::npos) return true;
    return false;
}
