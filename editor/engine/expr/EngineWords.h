// The engine name tables: every engine word that crosses the engine
// boundary is known by a numeric code (8000-8177 functions and operators,
// 9000-9014 constants and symbols, 10000-10022 structural words,
// 11000-11053 further words). Table 0 is the editor's own (common) names;
// table 1 the running engine's words (Maple or MuPAD), the common names
// while no engine runs.
#pragma once

#include <cstddef>
#include <string>

class ByteBuffer;

namespace engine_words {
// Engine kinds as the engine manager numbers them.
constexpr int kNoEngine = 0;
constexpr int kMaple = 1;
// The bracket syntax: no engine of it runs; its words are the editor's
// names with a capital first letter (a few spelled out), so that a call
// never meets a name of the document, which are lower case and prefixed.
constexpr int kBracket = 2;
constexpr int kMupad = 4;

// The word of a code; null when the table has none.
const char* LookupEngineName(int table, int engineKind, int code);
// The code of a word (bytes and length); 0 when absent.
int FindEngineName(int table, int engineKind, const char* word, std::size_t length);
// Appends the running engine's word of a code (nothing for an unknown one).
void WriteEngineWord(ByteBuffer& out, int engineKind, int code);
void WriteSpacedEngineWord(ByteBuffer& out, int engineKind, int code);
void WriteCommonWord(ByteBuffer& out, int code);

// Units of measure (codes 20500-23207): the engines' table holds under the
// unit's code plus 4000 its definition in base-unit variables ("mQU").
const char* UnitDefinition(int unitCode);
// The unit whose definition is exactly that text (a base unit's variable
// names the unit); 0 when none.
int UnitOfDefinition(const char* definition, std::size_t length);
// Appends the application's name of a unit code (nothing when it has none).
void WriteUnitName(ByteBuffer& out, int unitCode);
}  // namespace engine_words
