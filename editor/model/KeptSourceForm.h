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
    // Null when the source holds nothing whose form the writer could change,
    // or when it ends in a control word (whose end the next node's text
    // would then decide).
    static std::unique_ptr<KeptSourceForm> For(std::string_view source, std::u16string_view units);

    // The node still holds the characters it was read with.
    bool Matches(std::u16string_view units) const { return units == units_; }
    const std::string& Source() const { return source_; }

private:
    KeptSourceForm(std::string_view source, std::u16string_view units) : source_(source), units_(units) {}

    std::string source_;
    std::u16string units_;
};
