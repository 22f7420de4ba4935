/*
 * Fills in a paragraph's context from its header, keeps the contexts still open on a stack, and
 * switches the translation mode around a command's arguments. A reset comes before the tags and
 * items of a new paragraph, as it discards those of the last one.
 */
#include "ParagraphContext.h"

#include <algorithm>

namespace writerframe {

void ResetContext(ParagraphContext& context)
{
    // The number is the one field that survives a reset, raised by one; a fresh context starts at
    // 1, so its first reset gives 2.
    const int number = context.number + 1;
    context = ParagraphContext{};
    context.number = number;
}

void SetParagraphTag(ParagraphContext& context, std::string_view name) { context.tagName = name; }

namespace {
int LeadingDecimal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    // The cap keeps a long run of digits from overflowing.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), 1L << 24);
    return static_cast<int>(negative ? -value : value);
}
}  // namespace

void AddEnvironmentTag(ParagraphContext& context, std::string_view name)
{
    // "f_3" sets code 103 and adds no level, while a bare "f_" is too short and becomes an
    // ordinary environment tag.
    if (name.size() > 2 && name[0] == 'f' && name[1] == '_') {
        context.frontMatterCode = 100 + LeadingDecimal(name.substr(2));
        return;
    }
    if (name == "abstract") context.frontMatterCode = 110;
    context.environmentTags.emplace_back(name);
}

void AddItem(ParagraphContext& context, int kind, const OutputText* label, const OutputText* identifier)
{
    ParagraphItem item;
    item.itemKind = kind;
    // A null label or identifier stays an empty fragment; a given one is copied, which leaves its
    // anchors behind.
    if (label) item.label = *label;
    if (identifier) item.identifier = *identifier;
    context.items.push_back(std::move(item));
}

void ApplyHeaderAttribute(ParagraphContext& context, std::string_view name, std::string_view quoted)
{
    // Takes off one character at each end without checking that it is a quote; anything shorter
    // than two characters gives an empty value.
    const std::string_view value = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : std::string_view();
    if (name == "tag") SetParagraphTag(context, value);
    else if (name == "et") AddEnvironmentTag(context, value);
}

ParagraphContext& ContextStack::OpenContext()
{
    if (stack_.empty()) stack_.emplace_back();
    return stack_.back();
}

void ContextStack::StoreOpenContext(const ParagraphContext& context)
{
    if (!stack_.empty()) stack_.pop_back();
    stack_.push_back(context);
}

const CommandRecord* TranslationMode::CommandFor(const CommandMap& map, std::string_view text)
{
    if (auto it = map.find(text); it != map.end()) return it->second.get();
    if (text.substr(0, 3) != "\\QT") return nullptr;
    auto unknown = map.find(std::string_view("\\QTR{UNKNOWN}"));
    return unknown == map.end() ? nullptr : unknown->second.get();
}

const CommandRecord* TranslationMode::EnterCommandMode(const CommandMap& map, std::string_view text)
{
    const CommandRecord* record = CommandFor(map, text);
    if (!record) return nullptr;
    // The mode is clamped because SetMode and Push accept any number, while the index must stay
    // within 0 to 2.
    const int argumentMode = record->translations[static_cast<std::size_t>(std::clamp(mode_, 0, 2))].argumentMode;
    // The two numberings run opposite ways: argument mode 0 switches to mathematics (1) and
    // argument mode 1 to text (0). Other values leave the mode alone and save nothing.
    if (argumentMode == 0) Push(1);
    else if (argumentMode == 1) Push(0);
    return record;
}

const CommandRecord* TranslationMode::LeaveCommandMode(const CommandMap& map, std::string_view text)
{
    const CommandRecord* record = CommandFor(map, text);
    if (!record) return nullptr;
    const int argumentMode = record->translations[static_cast<std::size_t>(std::clamp(mode_, 0, 2))].argumentMode;
    if (argumentMode != 2) Pop();
    return record;
}

}  // namespace writerframe
