// The parser of one paragraph token: three digits, a header such as
// <p type="texpara" tag="Body Text" >, then the paragraph's markup, ended
// by a zero byte. Recursive descent over a tokenizer with one token of
// look-ahead; which commands take arguments comes from the command table.
#pragma once

#include <memory>

#include "NodeTree.h"

namespace rtfemit {

class ParserImp;

class Parser {
public:
    Parser();
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // The "<PARAGRAPH>" tree of a zero-terminated token text; the caller
    // owns it. Throws ParseError on bad input (the partial tree is freed).
    Composite* Parse(const char* text);

private:
    std::unique_ptr<ParserImp> imp_;
};

}  // namespace rtfemit
