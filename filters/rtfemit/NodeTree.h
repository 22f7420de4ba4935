// The node tree of one paragraph token: composites with a name and ordered
// children, key-value nodes and the 256 shared character nodes. Nodes made
// from source text remember their stretch of the token text and keep that
// text alive with them, so a node may outlive the parse, its tree and the
// caller's copy of the text.
#pragma once

#include <algorithm>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtfemit {

// Thrown on every syntax error; nothing reads its message.
class ParseError : public std::runtime_error {
public:
    ParseError() : std::runtime_error("paragraph cannot be parsed") {}
};

class Node {
public:
    virtual ~Node() = default;
    const char* Start() const { return start_; }
    const char* End() const { return end_; }
    // p points into text, which the node holds from then on.
    void SetStart(const char* p, std::shared_ptr<const std::string> text)
    {
        start_ = p;
        text_ = std::move(text);
    }
    void SetEnd(const char* p) { end_ = p; }

private:
    const char* start_ = nullptr;
    const char* end_ = nullptr;
    std::shared_ptr<const std::string> text_;
};

class CharNode : public Node {
public:
    explicit CharNode(unsigned char c) : c_(c) {}
    unsigned char Char() const { return c_; }

private:
    unsigned char c_;
};

// Owns its children except character nodes, which are shared: every other
// node has exactly one owner, the composite it is a child of (or whoever
// took it out with TakeChild). A child may
// be null: an absent optional argument keeps its place.
class Composite : public Node {
public:
    explicit Composite(std::string name) : name_(std::move(name)) {}
    ~Composite() override;
    Composite(const Composite&) = delete;
    Composite& operator=(const Composite&) = delete;

    const std::string& Name() const { return name_; }
    void AddChild(Node* node) { children_.push_back(node); }
    // Counted from 1; null past the end.
    Node* ChildAt(int n) const;
    // Leaves null in the child's place; the caller owns the result.
    Node* TakeChild(int n);
    // Puts node in place n (counted from 1), destroying what stood there.
    void ReplaceChild(int n, Node* node);
    // Puts node before place n (counted from 1; past the end: last).
    void InsertChild(int n, Node* node) { children_.insert(children_.begin() + std::clamp(n - 1, 0, Count()), node); }
    int Count() const { return static_cast<int>(children_.size()); }
    // Removes the null entries (those left by TakeChild) from the list.
    void DropEmptyEntries() { std::erase(children_, nullptr); }
    const std::vector<Node*>& Children() const { return children_; }

private:
    std::string name_;
    std::vector<Node*> children_;
};

class KeyValueNode : public Node {
public:
    KeyValueNode(std::string key, std::string value) : key_(std::move(key)), value_(std::move(value)) {}
    const std::string& Name() const { return key_; }
    const std::string& Value() const { return value_; }

private:
    std::string key_;
    std::string value_;
};

// The name of a composite or the key of a key-value node; "" otherwise.
const std::string& NameOf(const Node* node);

// The shared node of a byte value: one static table for the whole
// process, never freed, so no tree can outlive it.
CharNode* CharNodeFor(char c);
// Deletes a node unless it is a shared character node.
void DeleteNode(Node* node);

// The bytes from a node's start to its end inclusive; "" without a span.
std::string GetSourceText(const Node* node);

// Reads a decimal number written as character nodes from position on.
void ReadNumber(const std::vector<Node*>& children, std::size_t& position, int& value);
// Moves past a character node holding c; throws ParseError otherwise.
void ExpectCharNode(const std::vector<Node*>& children, std::size_t& position, char c);

}  // namespace rtfemit
