// A place in the computation's document tree: a node, a child index in it
// and, when the place lies deeper, a record inside that child. Records are
// made for one operation (splitting a word before its last character) and
// deleted by their maker with the whole chain of inner records.
#pragma once

#include <cstdint>
#include <memory>

class DocNode;

// Answers the two questions a record forwards; set by whoever knows what
// they mean for the place.
class DocPositionDelegate {
public:
    virtual ~DocPositionDelegate() = default;
    virtual bool Test(std::int32_t a, std::int32_t b) const = 0;
    virtual std::uint16_t Value(std::uint16_t v) const = 0;
};

class DocPositionBase {
public:
    virtual ~DocPositionBase() = default;
    virtual int PositionTag() const { return 0; }
    virtual bool DelegateTest(std::int32_t, std::int32_t) const { return false; }
    virtual std::uint16_t DelegateValue(std::uint16_t) const { return 0; }
};

class DocPosition : public DocPositionBase {
public:
    DocPosition(DocNode* node, std::uint32_t index) : node_(node), index_(index) {}
    bool DelegateTest(std::int32_t a, std::int32_t b) const override { return delegate_ && delegate_->Test(a, b); }
    std::uint16_t DelegateValue(std::uint16_t v) const override { return delegate_ ? delegate_->Value(v) : 0; }

    DocNode* Node() const { return node_; }
    std::uint32_t Index() const { return index_; }
    DocPosition* Inner() const { return inner_.get(); }
    void SetInner(std::unique_ptr<DocPosition> inner) { inner_ = std::move(inner); }
    void SetDelegate(const DocPositionDelegate* delegate) { delegate_ = delegate; }

private:
    DocNode* node_;
    std::uint32_t index_;
    std::unique_ptr<DocPosition> inner_;
    const DocPositionDelegate* delegate_ = nullptr;
};
