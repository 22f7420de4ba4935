// What a paragraph token says about its place in the document: its tag,
// the environments it sits in (outermost first), one item record per
// level and its front-matter code; and the translation mode the command
// table switches while a command's arguments are read. Both export
// writers keep the context of the last paragraph written on a stack, so
// that the next paragraph can close and open only what changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CommandRecord.h"
#include "OutputText.h"

namespace writerframe {

struct ParagraphItem {
    // 0 labelled item, 1 item restarting its level, 2 list item,
    // 3 bibliography item, 4 label only.
    int itemKind = 0;
    OutputText label;
    OutputText identifier;
};

struct ParagraphContext {
    int number = 1;
    std::string tagName;
    std::vector<std::string> environmentTags;
    std::vector<ParagraphItem> items;
    int frontMatterCode = 0;
    // Kept with the open context by the portable writer.
    bool tagClosed = false;
    bool subequationsOpenWhenStored = false;
    // Kept with the open context by the HTML writer: per level, whether
    // the level's item element is open (a list closes only what it opened).
    std::vector<bool> itemOpen;
};

// Header actions on the current context.
void ResetContext(ParagraphContext& context);
void SetParagraphTag(ParagraphContext& context, std::string_view name);
// "f_" and a number give front-matter code 100 + number (no level);
// "abstract" gives code 110 and is a level; any other name is a level.
void AddEnvironmentTag(ParagraphContext& context, std::string_view name);
void AddItem(ParagraphContext& context, int kind, const OutputText* label, const OutputText* identifier);
// A header attribute, its value still in quotes: "tag" names the
// paragraph's tag, "et" adds an environment tag; others have no effect.
void ApplyHeaderAttribute(ParagraphContext& context, std::string_view name, std::string_view quoted);

// The stack of open contexts, top last.
class ContextStack {
public:
    // The top, a default context pushed first when the stack is empty.
    ParagraphContext& OpenContext();
    // The top replaced by a copy of the given context.
    void StoreOpenContext(const ParagraphContext& context);
    void Push(const ParagraphContext& context) { stack_.push_back(context); }
    void Pop()
    {
        if (!stack_.empty()) stack_.pop_back();
    }
    std::size_t Size() const { return stack_.size(); }
    void Clear() { stack_.clear(); }

private:
    std::vector<ParagraphContext> stack_;
};

// The translation mode (0 text, 1 mathematics, 2 verbatim) and the modes
// saved while command arguments are read in another mode.
class TranslationMode {
public:
    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    void Push(int mode)
    {
        saved_.push_back(mode_);
        mode_ = mode;
    }
    // An unbalanced pop leaves the mode as it is.
    void Pop()
    {
        if (saved_.empty()) return;
        mode_ = saved_.back();
        saved_.pop_back();
    }

    // The record a command text selects: its own, or for a tagged text
    // without one the entry of "\QTR{UNKNOWN}"; null when neither exists.
    static const CommandRecord* CommandFor(const CommandMap& map, std::string_view text);
    // Switch to the mode the record asks its arguments to be read in;
    // the record (possibly null) is returned for the caller's own use.
    const CommandRecord* EnterCommandMode(const CommandMap& map, std::string_view text);
    const CommandRecord* LeaveCommandMode(const CommandMap& map, std::string_view text);

private:
    int mode_ = 0;
    std::vector<int> saved_;
};

}  // namespace writerframe
