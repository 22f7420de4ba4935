// Code pages over ICU's converters.
#include "platform/codepage/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace lwp {
namespace {

// Lets unique_ptr close the converter on every return path of the functions below.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Null means ICU cannot open that name. ICU warnings, such as an ambiguous alias, do not count as
// failures.
ConverterPtr TryOpen(const std::string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        if (c) ucnv_close(c);
        return nullptr;
    }
    return ConverterPtr(c);
}

// Opens ICU's converter for a Windows code page number; null when ICU has
// none. Code page 0 is not a code page here: callers resolve it first.
ConverterPtr OpenConverter(unsigned codePage)
{
    switch (codePage) {
    case 0:
    // UTF-16 and UTF-32 are not multibyte code pages.
    case 1200:
    case 1201:
    case 12000:
    case 12001: return nullptr;
    case kCodePageUtf8: return TryOpen("UTF-8");
    case 65000: return TryOpen("UTF-7");
    case 20127: return TryOpen("US-ASCII");
    default: break;
    }
    // The offset gives the part number: 28591 is ISO-8859-1 and 28605 is ISO-8859-15. A part ICU
    // lacks answers null at once, without trying the prefixes below.
    if (codePage >= 28591 && codePage <= 28605) { return TryOpen("ISO-8859-" + std::to_string(codePage - 28590)); }
    const std::string number = std::to_string(codePage);
    // The order matters, because the same number can name different tables: ICU's windows-949 and
    // ibm-949 are not the same. The Windows table is preferred, and the first name that opens
    // wins.
    for (const char* prefix : {"windows-", "cp", "ibm-"}) {
        if (ConverterPtr c = TryOpen(prefix + number)) return c;
    }
    return nullptr;
}

// Runs while the static in AnsiSetting is being initialised, so nothing called from here may read
// the ANSI setting. IsValidCodePage qualifies, since it never resolves code page 0.
unsigned InitialAnsiCodePage()
{
    if (const char* env = std::getenv("LW_ANSI_CODEPAGE")) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(env, &end, 10);
        // The whole value must be a decimal number: "12x" stops at the x and falls back to the
        // default. Zero is refused because it stands for the setting itself, and the upper bound
        // is checked before the value is narrowed to unsigned. A negative or overflowing number
        // becomes a huge one and fails that bound.
        if (end != env && *end == '\0' && value > 0 && value < 65536 && IsValidCodePage(static_cast<unsigned>(value))) {
            return static_cast<unsigned>(value);
        }
    }
    return kDefaultAnsiCodePage;
}

// The environment is read once, at the first use; changing the variable later has no effect.
// Initialisation of the local static is thread safe, and the atomic covers later reads and writes.
std::atomic<unsigned>& AnsiSetting()
{
    static std::atomic<unsigned> setting{InitialAnsiCodePage()};
    return setting;
}

// Must run before OpenConverter, which answers null for code page 0. The setting is never 0
// itself, so one step is enough.
unsigned Resolve(unsigned codePage) { return codePage == kCodePageAnsi ? GetAnsiCodePage() : codePage; }

using LeadTable = std::array<bool, 256>;

// Johab has no converter in ICU, so its lead bytes are given here: the
// Hangul range and the two symbol and Hanja ranges.
LeadTable JohabLeadBytes()
{
    LeadTable t{};
    for (int b = 0x84; b <= 0xD3; ++b) t[b] = true;
    for (int b = 0xD8; b <= 0xDE; ++b) t[b] = true;
    for (int b = 0xE0; b <= 0xF9; ++b) t[b] = true;
    return t;
}

// The lead bytes of a code page as ICU's MBCS tables give them; none for
// single-byte pages, algorithmic converters and unknown pages.
LeadTable ComputeLeadBytes(unsigned codePage)
{
    // Has to come before the converter is opened, or Johab would end with the empty table below.
    if (codePage == 1361) return JohabLeadBytes();
    LeadTable t{};
    ConverterPtr c = OpenConverter(codePage);
    if (!c) return t;
    const UConverterType type = ucnv_getType(c.get());
    if (type != UCNV_DBCS && type != UCNV_MBCS && type != UCNV_EBCDIC_STATEFUL) return t;
    UBool starters[256];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_getStarters(c.get(), starters, &status);
    if (U_FAILURE(status)) return t;
    for (int b = 0; b < 256; ++b) t[b] = starters[b] != 0;
    return t;
}

// The returned reference stays valid after the lock is released: map nodes do not move when others
// are added, and entries are neither erased nor changed. Pages without lead bytes are cached as
// well. The table is computed under the lock, so the first use of a page holds up other callers.
const LeadTable& LeadBytesOf(unsigned codePage)
{
    static std::mutex mutex;
    static std::map<unsigned, LeadTable> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(codePage);
    if (it == cache.end()) it = cache.emplace(codePage, ComputeLeadBytes(codePage)).first;
    return it->second;
}

// What the best-fit callback needs: a second converter of the same code
// page for the decomposed text, and where to report the default character.
struct BestFitState {
    // Borrowed from WideToMultiByteBestFit, which owns it for the length of the conversion. The
    // callback runs in the middle of the main converter's work, so that one cannot be reset and
    // reused here.
    UConverter* plain = nullptr;
    // Once set it stays set, so one default character anywhere in the text is enough.
    bool usedDefault = false;
};

// The best fit of one code point: its compatibility decomposition without
// combining marks, converted as a whole; empty when there is none.
std::string BestFitBytes(UConverter* plain, UChar32 codePoint)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) return {};
    UChar decomposed[32];
    // A negative length means the character has no decomposition. One longer than the buffer is an
    // error, and both cases count as no best fit.
    const int32_t n = unorm2_getDecomposition(nfkd, codePoint, decomposed, 32, &status);
    if (U_FAILURE(status) || n <= 0) return {};
    UChar base[32];
    int32_t kept = 0;
    // U16_NEXT moves i by one unit or by a surrogate pair, so the loop header has no step of its
    // own.
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(decomposed, i, n, c);
        // U+0100 decomposes into "A" and the combining macron U+0304; the macron is dropped here
        // and "A" remains.
        if (u_getCombiningClass(c) != 0 || u_charType(c) == U_NON_SPACING_MARK) continue;
        // The append has no bounds check. It cannot overrun, because base is as large as
        // decomposed and never receives more units than were read.
        U16_APPEND_UNSAFE(base, kept, c);
    }
    if (kept == 0) return {};
    char bytes[64];
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(plain);
    // This converter stops at a character it cannot map, so a fit is either complete or empty,
    // never a part of the decomposition.
    const int32_t m = ucnv_fromUChars(plain, bytes, sizeof bytes, base, kept, &status);
    if (U_FAILURE(status) || m <= 0) return {};
    return std::string(bytes, static_cast<std::size_t>(m));
}

void BestFitCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits, int32_t length, UChar32 codePoint,
                     UConverterCallbackReason reason, UErrorCode* err)
{
    auto* state = static_cast<BestFitState*>(const_cast<void*>(context));
    // ICU also calls back on reset and close. By the time the converter is closed, the state on
    // the caller's stack has already ended, so it must not be touched before this return.
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
    if (reason == UCNV_UNASSIGNED) {
        const std::string fit = BestFitBytes(state->plain, codePoint);
        // ICU enters with err holding the failure. It is cleared before writing, since the write
        // does nothing while an error is set and the conversion would stop at this character.
        if (!fit.empty()) {
            *err = U_ZERO_ERROR;
            ucnv_cbFromUWriteBytes(args, fit.data(), static_cast<int32_t>(fit.size()), 0, err);
            return;
        }
    }
    // Reached by characters without a best fit and by malformed input such as a lone surrogate.
    state->usedDefault = true;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, err);
}

}  // namespace

unsigned GetAnsiCodePage() { return AnsiSetting().load(); }

// The check comes before the store, so the setting never holds 0 or a page that did not open. The
// change applies to the whole process.
bool SetAnsiCodePage(unsigned codePage)
{
    if (!IsValidCodePage(codePage)) return false;
    AnsiSetting().store(codePage);
    return true;
}

// A page is valid when a converter opens for it, which is tried anew on each call. Johab is
// therefore not valid here, although IsDbcsCodePage accepts it.
bool IsValidCodePage(unsigned codePage)
{
    if (codePage == 0) return false;
    return OpenConverter(codePage) != nullptr;
}

bool IsDbcsCodePage(unsigned codePage)
{
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361: return true;
    default: return false;
    }
}

bool IsDbcsLeadByte(unsigned char byte, unsigned codePage)
{
    const unsigned cp = Resolve(codePage);
    // Only the double-byte pages have lead bytes; UTF-8 sequences and the
    // stateful pages do not count as such.
    if (!IsDbcsCodePage(cp)) return false;
    return LeadBytesOf(cp)[byte];
}

int MultiByteToWide(unsigned codePage, const char* text, int byteCount, char16_t* output, int outputCount)
{
    if (!text || byteCount < -1 || outputCount < 0 || (outputCount > 0 && !output)) return 0;
    // The terminating zero is part of the count: "abc" with -1 converts 4 bytes.
    const int length = byteCount == -1 ? static_cast<int>(std::strlen(text)) + 1 : byteCount;
    if (length == 0) return 0;
    ConverterPtr c = OpenConverter(Resolve(codePage));
    if (!c) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), outputCount > 0 ? reinterpret_cast<UChar*>(output) : nullptr, outputCount, text, length,
                                    &status);
    // With no room ICU reports an overflow together with the length needed, so when measuring that
    // status is the normal outcome. Below, with a real buffer, the same status means failure.
    if (outputCount == 0) { return (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) ? n : 0; }
    return U_SUCCESS(status) ? n : 0;
}

int WideToMultiByte(unsigned codePage, const char16_t* text, int unitCount, char* output, int outputCount)
{
    if (!text || unitCount < -1 || outputCount < 0 || (outputCount > 0 && !output)) return 0;
    int length = unitCount;
    if (unitCount == -1) {
        length = 0;
        while (text[length] != 0) ++length;
        ++length;
    }
    if (length == 0) return 0;
    ConverterPtr c = OpenConverter(Resolve(codePage));
    if (!c) return 0;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    // A page that refuses "?" as its substitute still converts, with its own substitute; a failure
    // status left here would make ICU skip the conversion.
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c.get(), outputCount > 0 ? output : nullptr, outputCount, reinterpret_cast<const UChar*>(text),
                                      length, &status);
    if (outputCount == 0) { return (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) ? n : 0; }
    return U_SUCCESS(status) ? n : 0;
}

int WideToMultiByteBestFit(unsigned codePage, const char16_t* text, int unitCount, char* output, int outputCount, bool* usedDefaultChar)
{
    // Set before any check, so the caller's flag has a defined value on every return.
    if (usedDefaultChar) *usedDefaultChar = false;
    if (!text || unitCount < -1 || outputCount < 0 || (outputCount > 0 && !output)) return 0;
    int length = unitCount;
    if (unitCount == -1) {
        length = 0;
        while (text[length] != 0) ++length;
        ++length;
    }
    if (length == 0) return 0;
    // Resolved once, so both converters use the same page even if another thread changes the
    // setting in between.
    const unsigned cp = Resolve(codePage);
    ConverterPtr c = OpenConverter(cp);
    ConverterPtr plain = OpenConverter(cp);
    if (!c || !plain) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // The code page's own fallbacks are best fits too.
    ucnv_setFallback(c.get(), true);
    ucnv_setFallback(plain.get(), true);
    // Turns a missing character into an error, where the default would write a substitute and pass
    // it off as a best fit.
    ucnv_setFromUCallBack(plain.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    BestFitState state;
    state.plain = plain.get();
    ucnv_setFromUCallBack(c.get(), BestFitCallback, &state, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return 0;
    const int32_t n = ucnv_fromUChars(c.get(), outputCount > 0 ? output : nullptr, outputCount, reinterpret_cast<const UChar*>(text),
                                      length, &status);
    // Reported before the result is judged, so it is set when only measuring and when the output
    // was too small too.
    if (usedDefaultChar) *usedDefaultChar = state.usedDefault;
    if (outputCount == 0) { return (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) ? n : 0; }
    return U_SUCCESS(status) ? n : 0;
}

}  // namespace lwp
