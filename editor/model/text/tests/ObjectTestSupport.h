// Helpers of the object kind tests: a character-name table with the
// control words of the editor's markup that paragraphs of real documents
// hold (links, targets, labels, TeX objects, index entries, notes, form
// fields), a document that keeps a register of names as the document file
// does, and a scope that installs the object makers (with the stand-in
// group and the space maker) while a test runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "DocumentContext.h"
#include "DocumentContextFixture.h"
#include "MarkupText.h"
#include "NodeFactory.h"
#include "ParagraphTestSupport.h"
#include "text/ObjectNodeMakers.h"
#include "text/ObjectText.h"

namespace object_test {

class ObjectNames : public MarkupServices {
public:
    struct Entry {
        std::uint16_t code;
        const char* name;
        int font;
    };
    static constexpr int kCommandFont = 7;

    // Names this table does not hold are asked of the services installed
    // before it, which come back when it goes.
    ObjectNames() : previous_(&GetMarkupServices()) { Services().markup = this; }
    ~ObjectNames() override { Services().markup = previous_; }
    ObjectNames(const ObjectNames&) = delete;
    ObjectNames& operator=(const ObjectNames&) = delete;

    std::uint16_t NameToChar(const char* name, int length, int& font) const override
    {
        for (const Entry& e : kEntries) {
            if (static_cast<int>(std::strlen(e.name)) == length && std::memcmp(e.name, name, length) == 0) {
                font = e.font;
                return e.code;
            }
        }
        return previous_->NameToChar(name, length, font);
    }
    bool CharToEntry(std::uint16_t code, TextString* name, int& font) const override
    {
        for (const Entry& e : kEntries) {
            if (e.code == code) {
                if (name) *name = e.name;
                font = e.font;
                return true;
            }
        }
        return previous_->CharToEntry(code, name, font);
    }

private:
    static constexpr Entry kEntries[] = {
        {63122, "QTO", kCommandFont},         {63125, "QCOM", kCommandFont},        {63139, "TeXButton", kCommandFont},
        {63145, "QTSN", kCommandFont},        {63146, "QCITE", kCommandFont},       {63147, "index", kCommandFont},
        {63153, "FOOTNOTE", kCommandFont},    {63154, "marginpar", kCommandFont},   {63155, "CustomNote", kCommandFont},
        {63156, "TeX", kCommandFont},         {63157, "LaTeX", kCommandFont},       {63161, "QTagDef", kCommandFont},
        {63132, "LEADIN", kCommandFont},      {63133, "LEADINSKIP", kCommandFont},  {63134, "LEADINA", kCommandFont},
        {63135, "LEADINB", kCommandFont},     {63136, "LEADINC", kCommandFont},     {63137, "LEADINTEXT", kCommandFont},
        {63162, "QBIBTEX", kCommandFont},     {63163, "QNOCITE", kCommandFont},     {63181, "Qlt", kCommandFont},
        {63182, "Qlb", kCommandFont},         {63189, "PARA", kCommandFont},        {63257, "HTML", kCommandFont},
        {63258, "HTMLButton", kCommandFont},  {63264, "HREF", kCommandFont},        {63265, "HYPERREF", kCommandFont},
        {63266, "HREFTOLABEL", kCommandFont}, {63267, "HYPERLINK", kCommandFont},   {63268, "HYPERTARGET", kCommandFont},
        {63269, "HYPERDEF", kCommandFont},    {63270, "ZKSHYPERREF", kCommandFont}, {63126, "QTv", kCommandFont},
        {63127, "QTvs", kCommandFont},
    };
    const MarkupServices* previous_;
};

// A document with a register of names (labels, targets): a name read
// twice is reported as in use, and free variants are made as the document
// file makes them.
class NamingDocument : public doccontext_test::FakeDocument {
public:
    std::int32_t OnContentChange(EditContext& context, std::int32_t type, std::int32_t code, void* item, void* extra) override
    {
        FakeDocument::OnContentChange(context, type, code, item, extra);
        if (type == objtext::kChangeNames && code == objtext::kNameRead && item) {
            const std::string key = static_cast<objtext::NameKeyRecord*>(item)->key.str();
            return names.insert(key).second ? 2 : 1;
        }
        return 0;
    }
    bool MakeUniqueLabel(EditContext&, TextString& name, std::int32_t) override
    {
        std::string base = name.str();
        const size_t cut = base.find(" copy(");
        if (cut != std::string::npos) base.resize(cut);
        for (int n = 1; n <= 100; ++n) {
            const std::string candidate = base + " copy(" + std::to_string(n) + ")";
            if (!names.count(candidate)) {
                name = candidate.c_str();
                return true;
            }
        }
        return false;
    }
    bool FindLabel(const TextString& key, std::int32_t) override { return names.count(key.str()) != 0; }

    std::set<std::string> names;
};

// Every maker as it was before the test comes back after it (the text
// names install the text kinds' makers for good).
class SavedMakers {
public:
    SavedMakers()
    {
        for (int i = 0; i < static_cast<int>(NodeClass::Count); ++i) saved_[i] = GetNodeMaker(static_cast<NodeClass>(i));
    }
    ~SavedMakers()
    {
        for (int i = 0; i < static_cast<int>(NodeClass::Count); ++i) SetNodeMaker(static_cast<NodeClass>(i), saved_[i]);
    }

private:
    NodeMaker saved_[static_cast<int>(NodeClass::Count)] = {};
};

// The object makers, the stand-in group and the space maker while it lives.
class ObjectMakers {
public:
    ObjectMakers() : group_(NodeClass::Group, &paragraph_test::MakeStandInGroup)
    {
        for (int i = 0; i < static_cast<int>(NodeClass::Count); ++i) saved_[i] = GetNodeMaker(static_cast<NodeClass>(i));
        RegisterObjectNodeMakers();
    }
    ~ObjectMakers()
    {
        for (int i = 0; i < static_cast<int>(NodeClass::Count); ++i)
            if (static_cast<NodeClass>(i) != NodeClass::Group) SetNodeMaker(static_cast<NodeClass>(i), saved_[i]);
    }
    ObjectMakers(const ObjectMakers&) = delete;
    ObjectMakers& operator=(const ObjectMakers&) = delete;

private:
    doccontext_test::SpaceMaker spaces_;
    paragraph_test::MakerScope group_;
    NodeMaker saved_[static_cast<int>(NodeClass::Count)] = {};
};

// A paragraph of a document read from its content and written back.
class Paragraph {
public:
    explicit Paragraph(doccontext_test::FakeDocument& document, const std::string& content)
        : document_(document), context(DocumentContext::kParagraphContextKind, nullptr, &document)
    {
        loaded = doccontext_test::LoadToken(context, document.store, doccontext_test::Token("Body", {}, content));
    }
    std::string Written() { return doccontext_test::Content(context); }
    ListNode& Root() { return *context.Root(); }

    doccontext_test::FakeDocument& document_;
    DocumentContext context;
    bool loaded = false;
};

}  // namespace object_test
