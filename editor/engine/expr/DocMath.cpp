/*
 * Builds and edits a tree of formula nodes in which each node owns its children and its parts
 * through unique_ptr. Both lists are addressed from 1, and lookups return borrowed pointers, or
 * null when the index is out of range. Taking a child hands ownership to the caller, while the
 * flattening and removal passes rewrite a node's own child list in place.
 */
#include "DocMath.h"

using namespace docmath;

DocNode::DocNode(const DocNode& other)
    : kind_(other.kind_), code_(other.code_), left_(other.left_), right_(other.right_), rows_(other.rows_), columns_(other.columns_),
      text_(other.text_)
{
    children_.reserve(other.children_.size());
    // Null entries are copied as null, so every child and part keeps its index in the copy.
    for (const auto& child : other.children_) children_.push_back(child ? child->Clone() : nullptr);
    parts_.reserve(other.parts_.size());
    for (const auto& part : other.parts_) parts_.push_back(part ? part->Clone() : nullptr);
}

DocNode::~DocNode() = default;

std::unique_ptr<DocNode> DocNode::Word(const std::u16string& text)
{
    auto node = std::make_unique<DocNode>(kWord);
    node->text_ = text;
    return node;
}

std::unique_ptr<DocNode> DocNode::SpecChar(char16_t code)
{
    auto node = std::make_unique<DocNode>(kSpecChar);
    node->code_ = code;
    return node;
}

std::unique_ptr<DocNode> DocNode::List(int kind) { return std::make_unique<DocNode>(kind); }

char16_t DocNode::Char() const
{
    if (kind_ == kWord) return text_.empty() ? 0 : text_[0];
    // Text takes precedence here, and code_ is used only when text_ is empty.
    if (kind_ == kSpecChar) return text_.empty() ? static_cast<char16_t>(code_) : text_[0];
    return 0;
}

DocNode* DocNode::ChildAt(unsigned index) const { return index >= 1 && index <= children_.size() ? children_[index - 1].get() : nullptr; }

void DocNode::InsertChild(std::unique_ptr<DocNode> node, unsigned index)
{
    if (!node) return;
    if (index < 1) index = 1;
    // Out-of-range positions are clamped: with 3 children, index 9 becomes 4 and appends, while
    // index 0 has already become 1 and prepends.
    if (index > children_.size()) index = static_cast<unsigned>(children_.size() + 1);
    children_.insert(children_.begin() + (index - 1), std::move(node));
}

bool DocNode::RemoveChild(unsigned index) { return TakeChild(index) != nullptr; }

std::unique_ptr<DocNode> DocNode::TakeChild(unsigned index)
{
    if (index < 1 || index > children_.size()) return nullptr;
    std::unique_ptr<DocNode> node = std::move(children_[index - 1]);
    children_.erase(children_.begin() + (index - 1));
    return node;
}

DocNode* DocNode::Part(unsigned index) const { return index >= 1 && index <= parts_.size() ? parts_[index - 1].get() : nullptr; }

void DocNode::SetPart(unsigned index, std::unique_ptr<DocNode> list)
{
    if (index < 1) return;
    // Skipped slots stay null: setting part 3 on an empty node leaves parts 1 and 2 null.
    if (parts_.size() < index) parts_.resize(index);
    parts_[index - 1] = std::move(list);
}

void DocNode::FlattenGroups()
{
    // A single MATH child at the start gives its children to the list.
    if (!children_.empty() && children_.front() && children_.front()->kind_ == kMath) {
        // Moved out first, because erasing the slot would otherwise destroy the node before its
        // children are spliced in.
        std::unique_ptr<DocNode> math = std::move(children_.front());
        children_.erase(children_.begin());
        children_.insert(children_.begin(), std::make_move_iterator(math->children_.begin()),
                         std::make_move_iterator(math->children_.end()));
    }
    for (std::size_t i = 0; i < children_.size();) {
        if (children_[i] && IsGroupKind(children_[i]->kind_) && children_[i]->kind_ != kText) {
            std::unique_ptr<DocNode> group = std::move(children_[i]);
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(group->children_.begin()),
                             std::make_move_iterator(group->children_.end()));
            // Staying at i unwraps nested groups without recursion: [G[G[a], b], c] becomes [G[a],
            // b, c], then [a, b, c].
            continue;  // the spliced children may be groups again
        }
        ++i;
    }
}

void DocNode::RemoveTextRuns()
{
    // Walking backwards keeps the indexes still to be visited valid after an erase.
    for (std::size_t i = children_.size(); i-- > 0;)
        if (children_[i] && children_[i]->kind_ == kText) children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
}
