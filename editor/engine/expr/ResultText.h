// The result text of a computation: the sentence that introduces the
// engine's answer (a phrase chosen by the command), the answer's items as
// document TeX, the notes on arbitrary constants and the closing "$".
#pragma once

#include <cstdint>

class ByteBuffer;
class EngineExprList;
class MathTranslator;

// Writes the root list of a reply as the document text of the result;
// other lists as their items.
void WriteResultText(const EngineExprList& list, ByteBuffer& out, MathTranslator& translator);
// Whether the command's result is a sentence of its own (a phrase of its
// own, or none at all), rather than the answer continuing the selection.
bool HasResultPhrase(std::int32_t command);
