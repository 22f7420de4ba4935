// DocumentLink: one "<LINK " entry of a document's information, with the
// relation bits its REL value names. Links form a singly linked list; the
// list owns its entries.
#pragma once

#include <cstdint>
#include <memory>

#include "TextString.h"

class DocumentLink {
public:
    // Relation bits (bit n = 2 to the n-th power) named by REL words.
    explicit DocumentLink(const TextString& entry);
    // Frees the rest of the list without recursion.
    ~DocumentLink();
    DocumentLink(const DocumentLink&) = delete;
    DocumentLink& operator=(const DocumentLink&) = delete;

    const TextString& Text() const { return text_; }
    std::uint32_t Relations() const { return relations_; }
    DocumentLink* Next() const { return next_.get(); }

    // The link goes to the end of the list.
    static void Append(std::unique_ptr<DocumentLink>& list, std::unique_ptr<DocumentLink> link);
    static std::unique_ptr<DocumentLink> CopyList(const DocumentLink* list);
    // The summed length of the entry texts.
    static int TotalLength(const DocumentLink* list);
    // The text cut at each "<LINK " (any case); each entry runs to the next
    // one or to the end. Text before the first entry is dropped.
    static std::unique_ptr<DocumentLink> ParseList(const char* text, int length);
    // The HREF value of the first link sharing a bit with bits; empty when none.
    static TextString FindHref(const DocumentLink* list, std::uint32_t bits);

    // The value of the first " HREF" attribute (any case) followed by a
    // blank or "=": the text between the next two double quotes.
    TextString Href() const;

private:
    TextString text_;
    std::unique_ptr<DocumentLink> next_;
    std::uint32_t relations_ = 0;
};
