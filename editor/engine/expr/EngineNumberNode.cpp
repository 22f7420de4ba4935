/*
 * Keeps a numeral as text and rewrites it for TeX or for an engine. Document numerals are stored
 * as typed, with "d" and "p" standing for degree and prime marks, while engine numerals with a
 * point become digits, a comma and a power of ten. The flags set during reading tell the writer
 * which form the text has, so text and flags must change together. Rounding, digit grouping and
 * the choice of scientific notation happen only when a float is written as TeX.
 */
#include "EngineNumberNode.h"

#include "DocMath.h"
#include "EngineManager.h"
#include "EngineWords.h"
#include "ExprHelpers.h"
#include "MathTranslator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using expr_text::Put;

std::unique_ptr<EngineExprNode> EngineNumberNode::Clone() const { return std::make_unique<EngineNumberNode>(*this); }

// Equality is that of the stored text, not of the value: "10,-1" and "100,-2" both mean 1 but
// compare unequal.
bool EngineNumberNode::IsEqual(const EngineExprNode& other) const
{
    if (other.Kind() != kind_) return false;
    const auto& number = static_cast<const EngineNumberNode&>(other);
    return number.text_ == text_ && number.hasAngleMarks_ == hasAngleMarks_;
}


namespace {

// Small enough that adding a digit count to it still fits a 32-bit long.
constexpr long kExponentBound = 999999999;

// Removes the leading run of one character from a script's superscript;
// answers how many went.
unsigned TakeLeading(DocNode* super, char16_t mark)
{
    unsigned count = 0;
    while (super && super->ChildCount() && super->ChildAt(1)->Char() == mark) {
        super->RemoveChild(1);
        ++count;
    }
    return count;
}

}  // namespace

// Thirty degrees and fifteen minutes become "30d15p"; a double prime made of two prime characters
// adds "pp".
int EngineNumberNode::BuildFromDocument(ComputeContext*, DocNode& list, unsigned& position, MathTranslator&, int)
{
    std::string buffer;
    bool pointAllowed = true;
    while (position <= list.ChildCount()) {
        DocNode* doc = list.ChildAt(position);
        const char16_t c = expr_family::DigitOrPointCode(doc);
        if (c == u'.' && expr_family::DigitOrPointCode(list.ChildAt(position + 1)) == u'.')
            break;  // a range: the dots are not this numeral's
        if (!c) {
            // Degrees (rings) and minutes or seconds (primes) written as a
            // superscript without a subscript.
            if (doc->Kind() != docmath::kScript || (doc->Part(1) && doc->Part(1)->ChildCount())) break;
            DocNode* super = doc->Part(2);
            if (TakeLeading(super, u'\u2218')) {
                // Adjacent degree marks collapse into one "d", whereas primes are counted because
                // their number sets the unit.
                if (buffer.empty() || buffer.back() != 'd') buffer += 'd';
            } else if (const unsigned primes = TakeLeading(super, u'\u2032')) {
                buffer.append(primes, 'p');
            } else {
                break;
            }
            hasAngleMarks_ = true;
            // The position stays on this script, now without its marks, so that what remains of it
            // is not lost.
            if (super && super->ChildCount()) break;  // the rest of the script stays to be read
            ++position;
            // A mark closes one component, and the next may have a point of its own, as in
            // "12.5d3.5p".
            pointAllowed = true;
            continue;
        }
        if (c == u'.') {
            isInteger_ = false;
            if (!pointAllowed) break;
            pointAllowed = false;
            // A leading point gets a zero, so ".5" is stored as "0.5"; the step after the loop
            // likewise turns "3." into "3.0".
            if (buffer.empty()) buffer += '0';
        }
        buffer += static_cast<char>(c);
        ++position;
    }
    if (!buffer.empty() && buffer.back() == '.') buffer += '0';
    text_ = buffer;
    return 0;
}

// A minus is taken only straight after "e", so a leading sign is not part of the numeral. Without
// a point the text is stored unchanged, "2e5" included.
int EngineNumberNode::ReadEngineNumeral(const char* text, std::size_t& position, std::size_t end, bool lastPoint)
{
    std::string taken;
    long point = -1;
    long exponentAt = -1;
    while (position < end) {
        const char c = text[position];
        const bool digit = c >= '0' && c <= '9';
        // Two points in a row are a range, so "1..5" gives the numeral "1" and leaves the position
        // on the dots.
        if (c == '.' && position + 1 < end && text[position + 1] == '.') break;
        const bool afterE = !taken.empty() && taken.back() == 'e';
        if (!(digit || c == '.' || c == 'e' || (c == '-' && afterE))) break;
        // A second exponent or a point inside the exponent ends the numeral.
        if ((c == 'e' && exponentAt >= 0) || (c == '.' && exponentAt >= 0)) break;
        if (c == '.') {
            isInteger_ = false;
            // When several points occur, lastPoint decides whether the last or the first one sets
            // the power of ten; the digit loop below drops them all.
            if (point < 0 || lastPoint) point = static_cast<long>(taken.size());
        }
        if (c == 'e') exponentAt = static_cast<long>(taken.size());
        taken += c;
        ++position;
    }
    if (point < 0) {
        text_ = taken;
        return 0;
    }
    // The float form: the digits without the point, ",", and the power of
    // ten of the last digit.
    std::string digits;
    long count = 0;
    for (std::size_t i = 0; i < taken.size() && (exponentAt < 0 || static_cast<long>(i) < exponentAt); ++i)
        if (taken[i] != '.') digits += taken[i];
    long exponent;
    if (exponentAt >= 0) {
        // An exponent beyond what a power of ten can mean here is held at a
        // bound, so that the arithmetic below cannot overflow.
        const long read = std::clamp(std::strtol(taken.c_str() + exponentAt + 1, nullptr, 10), -kExponentBound, kExponentBound);
        // The digits after the point lower the written exponent. For "1.5e3" point is 1 and
        // exponentAt is 3, so 1 + 1 - 3 + 3 gives 2 and the text "15,2", which is 1500.
        exponent = point + 1 - exponentAt + read;
        count = exponentAt;
    } else {
        count = static_cast<long>(taken.size());
        // For "3.14" this is 1 + 1 - 4 = -2, stored as "314,-2".
        exponent = point + 1 - count;
    }
    char tail[32];
    std::snprintf(tail, sizeof tail, ",%ld", exponent);
    text_ = digits + tail;
    isFloat_ = true;
    return 0;
}

int EngineNumberNode::ReadMapleArgs(ComputeContext*, char* text, std::size_t& position, std::size_t end, MathTranslator&, int)
{
    return ReadEngineNumeral(text, position, end, false);
}

int EngineNumberNode::ReadMupadArgs(ComputeContext*, char* text, std::size_t& position, std::size_t end, MathTranslator&, int)
{
    return ReadEngineNumeral(text, position, end, false);
}

// Unlike the other two readers, this one lets the last point set the power.
int EngineNumberNode::ReadBracketArgs(ComputeContext*, char* text, std::size_t& position, std::size_t end, MathTranslator&, int)
{
    return ReadEngineNumeral(text, position, end, true);
}

namespace {

// Thin spaces every three digits from the right, and a break point every
// nine, in an integer of five or more characters.
void WriteGroupedInteger(ByteBuffer& out, const std::string& text)
{
    if (text.size() < 5) {
        Put(out, text);
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t fromEnd = text.size() - i;
        // The test for "-" keeps a space from following the sign: "-123456" becomes "-123\,456",
        // not "-\,123\,456".
        if (i > 0 && text[i - 1] != '-' && fromEnd % 3 == 0) {
            Put(out, "\\,");
            if (fromEnd % 9 == 0) Put(out, "\\allowbreak ");
        }
        out.AppendByte(static_cast<std::uint8_t>(text[i]));
    }
}

void WriteAngleTeX(ByteBuffer& out, const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 'd') {
            Put(out, "^{\\circ }");
        } else if (text[i] == 'p') {
            Put(out, "^{");
            while (i < text.size() && text[i] == 'p') {
                Put(out, "\\prime ");
                ++i;
            }
            // The inner loop stops on the first character after the primes; stepping back lets the
            // outer loop's increment land on it.
            --i;
            Put(out, "}");
        } else {
            out.AppendByte(static_cast<std::uint8_t>(text[i]));
        }
    }
}

// Writes the components as a sum in degrees: "30d15p20pp" gives "((30+15/60+20/60^2)*", then the
// engine's word and "/180)". The degree mark itself writes nothing.
void WriteAngleEngine(ByteBuffer& out, const std::string& text, int dialect)
{
    Put(out, "((");
    bool afterMark = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == 'd') {
            afterMark = true;
            continue;
        }
        if (c == 'p') {
            int run = 0;
            while (i < text.size() && text[i] == 'p') {
                ++run;
                ++i;
            }
            --i;
            Put(out, "/60");
            // The exponent is written as one character, so the run is capped at 9.
            if (run >= 2) out.AppendByte(static_cast<std::uint8_t>('^')), out.AppendByte(static_cast<std::uint8_t>('0' + std::min(run, 9)));
            afterMark = true;
            continue;
        }
        // The plus waits for the next component, so a mark at the end leaves no dangling operator.
        if (afterMark) Put(out, "+");
        afterMark = false;
        out.AppendByte(static_cast<std::uint8_t>(c));
    }
    Put(out, ")*");
    engine_words::WriteEngineWord(out, dialect == engine_expr::kDialectMupad ? engine_words::kMupad : engine_words::kMaple, 9000);
    Put(out, "/180)");
}

}  // namespace

void EngineNumberNode::WriteFloatTeX(ByteBuffer& out, int significant, int positional) const
{
    const std::size_t comma = text_.find(',');
    std::string digits = text_.substr(0, comma);
    const long x = comma == std::string::npos
                       ? 0
                       : std::clamp(std::strtol(text_.c_str() + comma + 1, nullptr, 10), -kExponentBound, kExponentBound);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    // Zeros before the first other digit are no significant digits (the
    // engine's 0.333... would otherwise show one digit fewer than asked);
    // the value, digits times a power of ten, stays the same.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) digits.erase(0, digits.empty() ? 0 : digits.size() - 1);
    else digits.erase(0, first);
    const long n = static_cast<long>(digits.size());
    if (n == 0) {
        Put(out, "0");
        return;
    }
    const long S = std::max(1, significant);
    const long A = std::min<long>(positional, S);
    // E is the power of ten of the first digit: "314,-2" has three digits, so E is -2 + 3 - 1 = 0.
    long E = x + n - 1;
    long k = std::min(n, S);
    std::string shown = digits.substr(0, static_cast<std::size_t>(k));
    // Rounds half up on the first dropped digit, carrying leftwards through nines. With three
    // digits asked, "9996,-1" turns "999" into "000", and the inserted 1 gives "1000" with E
    // raised from 2 to 3.
    if (n > S && digits[static_cast<std::size_t>(S)] >= '5') {
        long i = S - 1;
        for (; i >= 0; --i) {
            if (shown[static_cast<std::size_t>(i)] == '9') {
                shown[static_cast<std::size_t>(i)] = '0';
            } else {
                ++shown[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            // The carry ran past the first digit: one more digit, a power higher.
            ++E;
            ++k;
            shown.insert(shown.begin(), '1');
        }
    } else {
        while (shown.size() > 1 && shown.back() == '0') shown.pop_back();
        k = static_cast<long>(shown.size());
    }
    if (negative) Put(out, "-");
    // C limits how far below the point a small number may start before it goes scientific; the
    // more digits shown, the less room. With S = 10 and A = 5, "123,-5" has E = -3 and C = 5 and
    // prints 0.00123, while "123,-9" has E = -7 and takes a power.
    const long C = std::min(S + 1 - k, A);
    auto digitAt = [&](long i) { return i < static_cast<long>(shown.size()) ? shown[static_cast<std::size_t>(i)] : '0'; };
    if (E >= 0 || E + C < 0) {
        // P counts the digits before the point: E + 1 in plain notation, otherwise 1. For "2,2" it
        // is 3, and digitAt pads the missing places to give "200.", after which a "0" is added.
        long P = E > 0 && E < A ? E + 1 : 1;
        long at = 0;
        for (long i = 0; i < P; ++i) out.AppendByte(static_cast<std::uint8_t>(digitAt(at++)));
        Put(out, ".");
        if (k > P) {
            for (long f = 1; at < k; ++f) {
                if (f > 1 && (f - 1) % 3 == 0) {
                    Put(out, "\\,");
                    if ((f - 1) % 9 == 0) Put(out, "\\allowbreak ");
                }
                out.AppendByte(static_cast<std::uint8_t>(digitAt(at++)));
            }
        } else if (k <= P) {
            Put(out, "0");
        }
    } else {
        Put(out, "0.");
        // E + C is at least 0 here, so the zeros stay fewer than the positional limit.
        std::string after(static_cast<std::size_t>(-E - 1), '0');
        after += shown;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (i > 0 && i % 3 == 0) {
                Put(out, "\\,");
                if (i % 9 == 0) Put(out, "\\allowbreak ");
            }
            out.AppendByte(static_cast<std::uint8_t>(after[i]));
        }
    }
    // The power is written under the same limits that set P to 1 above, so the two conditions have
    // to be changed together.
    if (E + C < 0 || E >= A) {
        char power[40];
        std::snprintf(power, sizeof power, "\\times 10^{%ld}", E);
        Put(out, power);
    }
}

void EngineNumberNode::WriteEngineInput(ByteBuffer& out, MathTranslator& translator, int dialect) const
{
    if (dialect == engine_expr::kDialectTeX) {
        if (isFloat_) {
            int significant = 10;
            int positional = 5;
            if (EngineManager* manager = translator.Manager()) {
                significant = manager->GetOption(2, nullptr);
                positional = manager->GetOption(3, nullptr);
                // An option that is zero or negative falls back to the same default used when
                // there is no manager.
                if (significant <= 0) significant = 10;
                if (positional <= 0) positional = 5;
            }
            WriteFloatTeX(out, significant, positional);
        } else if (hasAngleMarks_) {
            // The character check matters because text such as "2e5" does not clear isInteger_
            // when read, and grouping would put spaces around its "e".
            WriteAngleTeX(out, text_);
        } else if (isInteger_ && text_.find_first_not_of("-0123456789") == std::string::npos) {
            WriteGroupedInteger(out, text_);
        } else {
            Put(out, text_);
        }
        return;
    }
    // Only numerals read from an engine with a point are floats, so "314,-2" goes out as
    // "Float(314,-2)", while a decimal typed in the document falls through and is written as it
    // stands.
    if (isFloat_) {
        Put(out, "Float(" + text_ + ")");
        return;
    }
    if (hasAngleMarks_) {
        WriteAngleEngine(out, text_, dialect);
        return;
    }
    Put(out, text_);
}
