// libFuzzer target over the command scanner and the macro reader.
//
// The first byte chooses the scanner's modes (mathematics, line mode, code
// page, the size of the input buffer); the rest is a LaTeX document fed
// line by line, the way the reader feeds it. Every command found is taken
// through what the reader does with it: definitions are stored, user
// macros expanded, markup comments handled, text appended to a token.
// Seeds: the files of testdata/latex (LW_FUZZ_SEEDS).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ByteBuffer.h"
#include "CommandScanner.h"
#include "KeywordTables.h"
#include "MacroReader.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

void CheckExtents(const ArgumentExtent* arguments, int bufferEnd)
{
    for (int i = 0; i <= CommandScanner::kMaxArguments; ++i) {
        if (arguments[i].kind == ArgumentKind::kEnd) return;
        if (arguments[i].start < 0) continue;
        Check(arguments[i].start <= bufferEnd && arguments[i].end <= bufferEnd);
    }
    Check(false);  // an extent array without its closing entry
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::uint8_t modes = data[0];
    const std::string_view document(reinterpret_cast<const char*>(data + 1), size - 1);

    CommandScanner scanner((modes & 0x40) ? 256 : 16384);
    if (modes & 0x08) scanner.SetCodePage(65001, false);
    if (modes & 0x10) scanner.SetCodePage(932, true);
    if (modes & 0x80) scanner.SetInputEncodingActive(true);
    scanner.mathMode = modes & 0x01;
    const int lineMode = (modes >> 1) & 0x03;
    MemoryLineSource source(document);
    scanner.SetSource(&source);
    scanner.ReadMoreInput();

    ReaderDictionary& dictionary = CreateReaderDefinitions();
    MacroReader macros(scanner, dictionary);
    macros.dropIndent = (modes & 0x20) != 0;
    ByteBuffer token(1024);
    int tokenLength = 0;

    int position = 0;
    ArgumentExtent arguments[CommandScanner::kMaxArguments + 1];
    for (int steps = 0; steps < 20000 && scanner.Error() == 0; ++steps) {
        char* text = scanner.Buffer();
        int bufferEnd = scanner.Length();
        int start = 0;
        int end = 0;
        const int code = scanner.NextCommand(text, position, false, start, end, arguments, bufferEnd, lineMode == 3 ? 0 : lineMode);
        Check(bufferEnd == scanner.Length());
        Check(text[scanner.Length()] == '\0');
        if (code == ScanCode::kEndOfText) {
            if (scanner.ReadMoreInput() == CommandScanner::kInputEnd) break;
            continue;
        }
        Check(start >= position && start <= end && end < bufferEnd);
        CheckExtents(arguments, bufferEnd);
        int last = end;
        for (int i = 0; arguments[i].kind != ArgumentKind::kEnd; ++i) {
            if (arguments[i].start >= 0 && arguments[i].end < bufferEnd) last = std::max(last, arguments[i].end);
        }
        macros.AppendTokenText(text + start, last - start + 1, token, tokenLength, steps % 5);
        if (tokenLength > 0x10000) tokenLength = 0;
        position = last + 1;
        switch (code) {
        case 1172:  // \newcommand
        case 1509:  // \def
        case 1549:  // \EXPAND
            macros.DefineMacro(0, text, start, arguments);
            break;
        case 514:  // \qnewcommand
        case 1550:  // \NOEXPAND
            macros.DefineMacro(1, text, start, arguments);
            break;
        case 1174:  // \newenvironment
            macros.DefineEnvironment(3, text, arguments);
            break;
        case 1180:  // \newtheorem
            macros.DefineEnvironment(1, text, arguments);
            break;
        case 1562:  // \QTagDef
            macros.DefineTag(text, arguments);
            break;
        case ScanCode::kUserMacro: {
            const auto* record = static_cast<const MacroRecord*>(scanner.LastRecord());
            if (record != nullptr && record->keep == 0 && !record->body.IsEmpty() && last < bufferEnd) {
                macros.ExpandMacro(text, start, last, arguments, *record, bufferEnd);
                Check(bufferEnd == scanner.Length());
                position = start;
            }
            break;
        }
        case ScanCode::kComment:
        case ScanCode::kBeginExpansion:
            if (scanner.ReadMacroLine(text, start, bufferEnd, 1 + (steps & 1), (modes & 0x04) != 0) == 0) { position = start; }
            Check(bufferEnd == scanner.Length());
            break;
        default:
            if (steps % 7 == 0) {
                ArgumentExtent single;
                single.kind = (steps & 8) ? ArgumentKind::kParenthesised : ArgumentKind::kBraced;
                scanner.ScanToken(text, end + 1, single, bufferEnd);
                Check(single.end <= bufferEnd);
            }
            break;
        }
        if (position > scanner.Length()) position = scanner.Length();
    }
    macros.CloseCommentBlock(token, tokenLength);
    FreeReaderDefinitions();
    return 0;
}
