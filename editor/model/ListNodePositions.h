// The content pattern matcher that find and replace run over a container
// (ListNode::FindPattern). It lives with the mathematics part of the model,
// which installs it at start-up; without one no pattern is ever found.
#pragma once

#include <cstdint>

class AttrChain;
class DocumentContext;
class Element;

// Runs the pattern list over root from `from` up to `to` (null: the end).
// True when a matching span lies there; its ends are new positions that the
// caller owns.
using SpanMatcher = bool (*)(Element* pattern, std::uint32_t options, std::int32_t mode, DocumentContext* context, Element* root,
                             AttrChain* from, AttrChain* to, AttrChain** outStart, AttrChain** outEnd);

// Installs the matcher (null removes it); answers the previous one.
SpanMatcher SetSpanMatcher(SpanMatcher matcher);
