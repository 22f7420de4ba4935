// Counted blocks of the editor's markup ("\QTv{3}{a}b}"): a count in the
// first group, then a body of that many bytes whose braces need not
// balance (verbatim text, comments). Whoever looks for the end of a group
// steps over such a block whole and never counts the braces of its body.
#pragma once

// When text[at] is the backslash of a counted block (\QTv, \QTvs, \QTV,
// \QTVs, \QCOM with a count and a body that fits in the text), the index
// of the block's last byte (the brace closing its body); -1 otherwise.
int CountedBlockEnd(const char* text, int length, int at);
