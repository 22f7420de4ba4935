/*
 * Checks words against a spelling lexicon from a loadable library, proposes corrections and edits
 * its word list. The driver reads numbered text entries for a language from the settings and walks
 * its comma lists of keys and labels; the pass uses them to open that language in the library.
 * OpenLanguage comes before work on words, because it sets the language whose code page the
 * conversions use. Words arrive as UTF-16 and reach the library in that code page; its answers
 * take the way back into byte buffers, high byte first.
 */
#include "LexiconCheckPass.h"

#include "AppAlerts.h"
#include "platform/codepage/CodePage.h"
#include "FileSpec.h"
#include "TextConvert.h"
#include "AlertIds.h"

namespace {


constexpr unsigned kLexiconLibraryName = 4159;

// The next item of a comma list, taken off the list.
std::string TakeItem(std::string& list)
{
    // Without a comma the whole list is the item and the list becomes empty. "a,,b" gives "a", an
    // empty item and "b", while "a," gives only "a", because NextEntry stops at an empty list.
    const std::size_t comma = list.find(',');
    std::string item = list.substr(0, comma);
    list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
    return item;
}

}  // namespace

// ---- Wide text buffers --------------------------------------------------------------------------

namespace UnicodeBuffer {

int ReadWide(const ByteBuffer& buffer, std::u16string& out, int max)
{
    out.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.GetData());
    // An odd last byte is ignored: 5 bytes hold 2 characters.
    const int pairs = static_cast<int>(buffer.GetLength() / 2);
    const int count = pairs < max ? pairs : max;
    // The bytes are read as unsigned, so values above 0x7F do not spread their sign into the high
    // half. 0x04 0x1F becomes 0x041F.
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]));
    return count;
}

void FromWide(const char16_t* chars, int count, ByteBuffer& buffer)
{
    buffer.SetLength(0);
    for (int i = 0; i < count; ++i) AppendWide(buffer, chars[i]);
}

void TrimTrailingZeros(ByteBuffer& buffer)
{
    std::uint32_t length = buffer.GetLength();
    if (length <= 1) return;
    // Zeros are removed by whole pairs from an even length: 00 41 00 00 00 is cut to 4 bytes, then
    // to 2. A character such as 04 00 stays, since only one of its bytes is zero.
    length &= ~1u;
    const char* data = buffer.GetData();
    while (length >= 2 && data[length - 1] == 0 && data[length - 2] == 0) length -= 2;
    buffer.SetLength(length);
}

void AppendWide(ByteBuffer& buffer, char16_t ch)
{
    buffer.AppendByte(static_cast<std::uint8_t>(ch >> 8));
    buffer.AppendByte(static_cast<std::uint8_t>(ch & 0xFF));
}

}  // namespace UnicodeBuffer

LexiconEntrySettings::~LexiconEntrySettings() = default;
LexiconLibrary::~LexiconLibrary() = default;


// ---- The driver ---------------------------------------------------------------------------------

CheckPassDriver::CheckPassDriver(LexiconEntrySettings* settings, const TextString& folder) : settings_(settings), folder_(folder) {}

CheckPassDriver::~CheckPassDriver() = default;

bool CheckPassDriver::Entry(int language, int field, TextString& out) const
{
    // An entry that exists but is empty counts as missing.
    return settings_ && settings_->GetToolEntrySetting(language, field, out) && out.GetLength() > 0;
}

bool CheckPassDriver::BeginEntryLists(int language)
{
    if (language < 1 || language > 28) {
        ShowAlert(AlertError, alertid::kNoSuchSpellLanguage, language);
        return false;
    }
    TextString keys, labels;
    // Only the keys decide whether there is a list. Missing labels are accepted and come out as
    // empty texts.
    const bool present = Entry(language, 7, keys);
    Entry(language, 8, labels);
    keys_ = present ? keys.c_str() : "";
    labels_ = labels.c_str();
    return present;
}

bool CheckPassDriver::NextEntry(TextString& key, TextString& label)
{
    if (keys_.empty()) return false;
    // Both lists advance together, so each key keeps the label at its own place; the end of the
    // keys ends the walk.
    key = TextString(TakeItem(keys_).c_str());
    label = TextString(TakeItem(labels_).c_str());
    return true;
}

void CheckPassDriver::EndEntryLists()
{
    keys_.clear();
    labels_.clear();
}

// ---- The pass -----------------------------------------------------------------------------------

LexiconCheckPass::LexiconCheckPass(LexiconEntrySettings* settings, const TextString& folder) : CheckPassDriver(settings, folder) {}

LexiconCheckPass::~LexiconCheckPass() = default;

bool LexiconCheckPass::Load(std::uint16_t wanted)
{
    if (state_ == wanted) return true;
    // The present lexicon is let go before the new one is tried, so a failed load leaves none
    // behind and the state at kNotLoaded. A wanted value other than 1 or the current state thus
    // just unloads.
    lexicon_.reset();
    state_ = kNotLoaded;
    if (wanted != 1) return false;
    TextString path = Folder();
    path.Append(GetResText(kLexiconLibraryName));
    lexicon_ = Services().lexiconLoader ? Services().lexiconLoader(path) : nullptr;
    if (!lexicon_ || !lexicon_->IsLoaded()) {
        lexicon_.reset();
        return false;
    }
    state_ = 1;
    return true;
}

int LexiconCheckPass::LibraryState() { return lexicon_ && lexicon_->IsLoaded() ? 3 : 0; }

int LexiconCheckPass::CodePageOf() const { return LexiconCodePage(Language()); }

int LexiconCodePage(int language)
{
    // Languages outside the listed numbers, unknown ones included, fall through to 1252. So 19
    // gives 1251, 28 gives 1250 and 5 gives 1252.
    if (language >= 18 && language <= 20) return 1251;
    if ((language >= 21 && language <= 24) || language == 28) return 1250;
    if (language == 25) return 1253;
    if (language == 26) return 1254;
    return 1252;
}

int LexiconCheckPass::CharSetOf() const
{
    // The font character set of each code page a lexicon language uses;
    // the Western one (1252) is set 0.
    struct CharSet {
        int codePage;
        int charSet;
    };
    static constexpr CharSet kCharSets[] = {
        {1250, 238} /* Central European */, {1251, 204} /* Cyrillic */, {1253, 161} /* Greek */, {1254, 162} /* Turkish */};
    // The lookup goes through the code page, so the grouping of languages is kept only in
    // LexiconCodePage: 20 gives 1251 and then 204.
    for (const CharSet& entry : kCharSets)
        if (entry.codePage == CodePageOf()) return entry.charSet;
    return 0;
}

bool LexiconCheckPass::ToLibraryForm(const std::u16string& word, std::string& out) const
{
    out.clear();
    // An empty word succeeds with an empty form. The conversion would write 0 bytes, which counts
    // as failure below.
    if (word.empty()) return true;
    std::string bytes(word.size() * 2 + 1, '\0');
    bool usedDefault = false;
    const int written = lwp::WideToMultiByteBestFit(static_cast<unsigned>(CodePageOf()), word.data(), static_cast<int>(word.size()),
                                                    bytes.data(), static_cast<int>(bytes.size()), &usedDefault);
    // A substituted character would turn the word into a different one, so the whole word is
    // refused.
    if (written <= 0 || usedDefault) return false;
    out.assign(bytes.data(), static_cast<std::size_t>(written));
    return true;
}

std::u16string LexiconCheckPass::FromLibraryForm(const std::string& word) const
{
    if (word.empty()) return std::u16string();
    std::u16string out(word.size() + 1, u'\0');
    const int written = lwp::MultiByteToWide(static_cast<unsigned>(CodePageOf()), word.data(), static_cast<int>(word.size()), out.data(),
                                             static_cast<int>(out.size()));
    // Cuts off the spare room; a failed conversion gives an empty string.
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

// Answers 0 for a known word, 1 for an unknown one or when no lexicon is loaded, and 3 when the
// code page cannot express the word. The conversion runs first, so 3 can come back without a
// lexicon.
int LexiconCheckPass::CheckWord(const std::u16string& word)
{
    std::string form;
    if (!ToLibraryForm(word, form)) return 3;
    if (!lexicon_) return 1;
    return lexicon_->IsWord(form) ? 0 : 1;
}

// Each proposal ends with a zero character and one more zero closes the list: "ab" and "c" become
// a, b, 0, c, 0, 0, which is 12 bytes. No proposals leave a single zero, whereas the early returns
// leave the buffer empty.
int LexiconCheckPass::Suggest(const std::u16string& word, std::uint32_t, ByteBuffer& out)
{
    out.SetLength(0);
    if (!lexicon_) return 0;
    std::string form;
    if (!ToLibraryForm(word, form)) return 0;
    const bool upper = !word.empty() && word[0] >= u'A' && word[0] <= u'Z';
    std::vector<std::string> proposals;
    lexicon_->Correct(form, upper, proposals);
    for (const std::string& proposal : proposals) {
        const std::u16string wide = FromLibraryForm(proposal);
        for (char16_t ch : wide) UnicodeBuffer::AppendWide(out, ch);
        UnicodeBuffer::AppendWide(out, 0);
    }
    UnicodeBuffer::AppendWide(out, 0);
    return static_cast<int>(proposals.size());
}

// Uses the same layout as Suggest but does not clear the buffer, so the words go behind whatever
// it already holds.
int LexiconCheckPass::ListWords(ByteBuffer& buffer)
{
    if (!lexicon_) return 0;
    int count = 0;
    lexicon_->ClamRewind();
    std::string word;
    while (lexicon_->ClamNext(word)) {
        for (char16_t ch : FromLibraryForm(word)) UnicodeBuffer::AppendWide(buffer, ch);
        UnicodeBuffer::AppendWide(buffer, 0);
        ++count;
    }
    UnicodeBuffer::AppendWide(buffer, 0);
    return count;
}

bool LexiconCheckPass::AddWord(const std::u16string& word)
{
    std::string form;
    // The test for an empty form is needed because ToLibraryForm accepts an empty word.
    return lexicon_ && ToLibraryForm(word, form) && !form.empty() && lexicon_->ClamAdd(form);
}

bool LexiconCheckPass::RemoveWord(const std::u16string& word)
{
    std::string form;
    return lexicon_ && ToLibraryForm(word, form) && !form.empty() && lexicon_->ClamDelete(form);
}

bool LexiconCheckPass::AddWordBuffer(const ByteBuffer& buffer)
{
    std::u16string word;
    // The limit is the largest int, so the whole buffer is read. Closing zeros are then taken off,
    // as they would otherwise be converted as part of the word.
    UnicodeBuffer::ReadWide(buffer, word, 0x7FFFFFFF);
    while (!word.empty() && word.back() == 0) word.pop_back();
    return AddWord(word);
}

bool LexiconCheckPass::RemoveWordBuffer(const ByteBuffer& buffer)
{
    std::u16string word;
    UnicodeBuffer::ReadWide(buffer, word, 0x7FFFFFFF);
    while (!word.empty() && word.back() == 0) word.pop_back();
    return RemoveWord(word);
}

// Both answers are nonzero, so the result has to be compared with 1 and not used as a truth value.
int LexiconCheckPass::IsLoaded() const { return state_ == 1 ? 1 : 2; }

bool LexiconCheckPass::OpenLanguage(int language)
{
    TextString engine;
    // Without entry 2 a lexicon loaded earlier is used as it stands. With it, the text must begin
    // with p in either case, and a refusal or a failed load returns without an alert here.
    if (Entry(language, 2, engine)) {
        if (engine.c_str()[0] != 'p' && engine.c_str()[0] != 'P') return false;
        if (!Load(1)) return false;
    }
    if (!lexicon_) {
        ShowAlert(AlertError, alertid::kLexiconFailed, 0xFFFF);
        return false;
    }
    TextString name;
    Entry(language, 1, name);
    TextString texts[3];
    // These entries are all required and fill texts in this order: phonetic file, core lexicon,
    // user list. The first one missing ends the opening, and its number goes into the alert.
    const int fields[3] = {3, 4, 6};
    for (int i = 0; i < 3; ++i) {
        if (!Entry(language, fields[i], texts[i])) {
            ShowAlert(AlertError, alertid::kLexiconEntry, fields[i], name.c_str());
            return false;
        }
    }
    if (!BeginEntryLists(language)) {
        ShowAlert(AlertError, alertid::kLexiconEntry, 7, name.c_str());
        return false;
    }
    std::vector<TextString> keys;
    TextString key, label;
    while (keys.size() < 10 && NextEntry(key, label)) keys.push_back(key);
    EndEntryLists();
    // The language is set before the library answers and stays set if the opening fails.
    SetLanguage(static_cast<std::uint16_t>(language));
    const int answer = lexicon_->OpenLanguage(language, Folder(), texts[0], texts[1], keys, texts[2]);
    switch (answer) {
    case lexiconstage::kOpened: return true;
    case lexiconstage::kPhoneticFile:
    case lexiconstage::kCoreLexicon:
    case lexiconstage::kFirstLexicon:
    case lexiconstage::kUserList: {
        // Picks the file that belongs to the failed stage. The reference keeps the resulting
        // temporary alive to the end of the block.
        const TextString& file = answer == lexiconstage::kPhoneticFile   ? texts[0]
                                 : answer == lexiconstage::kCoreLexicon  ? texts[1]
                                 : answer == lexiconstage::kFirstLexicon ? (keys.empty() ? TextString() : keys[0])
                                                                         : texts[2];
        // Entry has already refused empty texts, so only the first key can be empty here, as with
        // a list like ",x".
        if (file.GetLength() == 0) ShowAlert(AlertError, alertid::kLexiconFailed, 778);
        else ShowAlert(AlertError, alertid::kLexiconFile, file.c_str());
        return false;
    }
    case lexiconstage::kMemoryPool:
    // These stages have no file to name, so the stage number itself is shown.
    case lexiconstage::kWordCache: ShowAlert(AlertError, alertid::kLexiconFailed, answer); return false;
    default: ShowAlert(AlertError, alertid::kLexiconEntry, 3, name.c_str()); return false;
    }
}

void LexiconCheckPass::DumpSettings(TextString& text)
{
    if (!Load(1)) return;
    // The bounds match those BeginEntryLists accepts, so its alert does not appear during the
    // dump.
    for (int language = 1; language <= 28; ++language) {
        if (!BeginEntryLists(language)) continue;
        TextString fileText;
        Entry(language, 5, fileText);
        const FileSpec file(fileText);
        TextString key, label;
        while (NextEntry(key, label)) {
            text.Append(label);
            text.Append("\r\n");
            TextString value;
            if (lexicon_->Value(fileText, key, value)) text.Append(value);
            // The line end is written even without a value, so each label is still followed by
            // exactly one value line end.
            text.Append("\r\n");
        }
        EndEntryLists();
    }
}
