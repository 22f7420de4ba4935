// The marked-up text a word or a character of running text was read from,
// kept where the editor's own writing of the same characters may take
// another form: an accent command (`\'e`), a character given by its code,
// a UTF-8 letter, TeX's quote and dash ligatures (``, '', --), a bare "<"
// or "|" (written as a named symbol, though some packages give the bare
// character a meaning). The characters are composed on reading, so the
// form is not otherwise recoverable. While the node still holds the characters it was read with,
// it writes this text back: a paragraph the user edited keeps the author's
// form in every word the user did not touch; an edited word is written in
// the editor's form (TeX prints the same).
#pragma once

#include <memory>
#include <string>
#include <string_view>

class KeptSourceForm {
public:
    // Null when the source holds nothing whose form the writer could change.
    static std::unique_ptr<KeptSourceForm> For(std::string_view source, std::u16string_view units);

    // A formula's text (source) beside what the editor writes for the
    // formula as read (written): null when the two are the same or the
    // source does not read back as it stands. The editor's form of a formula
    // drops the author's blanks, braces and spellings (R'' for R^{\prime
    // \prime}); while the formula writes the same, its source is written.
    static std::unique_ptr<KeptSourceForm> ForWritten(std::string_view source, std::string_view written);

    // The node still holds the characters it was read with.
    bool Matches(std::u16string_view units) const { return units == units_; }
    // The formula still writes what it wrote when it was read.
    bool MatchesWritten(std::string_view written) const { return written == written_; }
    const std::string& Source() const { return source_; }
    // The source ends in a control word ("cos\`\i"): the writer of what
    // follows keeps it from joining the word (TextWriterState::separator 2).
    bool EndsInControlWord() const { return endsInControlWord_; }

private:
    KeptSourceForm(std::string_view source, std::u16string_view units) : source_(source), units_(units) {}
    KeptSourceForm(std::string_view source, std::string_view written) : source_(source), written_(written) {}

    std::string source_;
    std::u16string units_;
    bool endsInControlWord_ = false;
    std::string written_;
};

// While one lives, the paragraph being read on this thread is the
// document's stored text (its file): formulas keep the text they were
// read from. A formula the editor made itself (an engine's answer, a
// reloaded or pasted part) is written in the editor's form.
class StoredTextReading {
public:
    StoredTextReading();
    ~StoredTextReading();
    StoredTextReading(const StoredTextReading&) = delete;
    StoredTextReading& operator=(const StoredTextReading&) = delete;
    static bool Active();

private:
    bool previous_;
};
