// lexbuild LANGUAGE WORDLIST PREFIX [COPYRIGHT]: writes the files of a
// language from a UTF-8 word list (one word per line):
//   PREFIX.core  the core lexicon: when the list is larger than the format's
//                64 KB block, the shortest words (as many as fit);
//   PREFIX.phon  the language's phonetic module (languages that have one);
//   PREFIX.lex   the lexicon of every word of the list, with the COPYRIGHT
//                text (line feeds as "\n") in its first block. Its keys are
//                fixed (no phonetic grouping), so that correction weighs
//                every word of the lexicon against a misspelling: with the
//                module's groups, a typing error in one of a word's first
//                consonants moves it to another group and hides the word.
// Words with a character outside the language's set are left out. Each
// file is written beside its final name and renamed, so a failed run leaves
// no half-written file.
#include "lexspell/charset/Charsets.h"
#include "lexspell/langs/LanguagePhonetics.h"
#include "lexspell/lexicon/CoreLexicon.h"
#include "lexspell/lexicon/Lexicon.h"
#include "lexspell/phon/Phonetic.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// UTF-8 to UTF-16 (characters beyond the BMP become U+FFFD: no set has them).
bool Utf16(const std::string& s, std::vector<uint16_t>* out)
{
    out->clear();
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<uint8_t>(s[i]);
        uint32_t u;
        size_t n;
        if (c < 0x80) {
            u = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            u = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            u = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            u = c & 0x07;
            n = 4;
        } else {
            return false;
        }
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            auto d = static_cast<uint8_t>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            u = (u << 6) | (d & 0x3F);
        }
        out->push_back(u > 0xFFFF || u == 0 ? 0xFFFD : static_cast<uint16_t>(u));
        i += n;
    }
    out->push_back(0);
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) {
            std::remove(tmp.c_str());
            std::cerr << "lexbuild: cannot write " << tmp << "\n";
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::cerr << "lexbuild: cannot rename " << tmp << "\n";
        return false;
    }
    return true;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: lexbuild LANGUAGE WORDLIST PREFIX [COPYRIGHT]\n";
        return 2;
    }
    int language = std::atoi(argv[1]);
    if (lexspell::GroupOf(language) == 0) {
        std::cerr << "lexbuild: language " << argv[1] << " is not 1 to 28\n";
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << "lexbuild: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::vector<std::string> words, all;  // for the core lexicon, for the lexicon
    size_t unmapped = 0;
    std::vector<uint16_t> units;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<uint8_t> prox;
        if (!Utf16(line, &units)) {
            ++unmapped;
            continue;
        }
        prox.resize(units.size());
        if (lexspell::FromUnicodeToProx(prox.data(), units.data(), language, nullptr) != 0) {
            ++unmapped;
            continue;
        }
        std::string w(reinterpret_cast<const char*>(prox.data()));
        std::string low;
        if (lexspell::CoreNormalise(w, language, &low)) words.push_back(w);
        if (w.size() < lexspell::kMaxWordBytes && lexspell::Normalise(w, language).caseClass) all.push_back(w);
    }
    const std::string prefix = argv[3];
    // The lexicon first: it takes every word, in list order.
    if (lexspell::HasLanguagePhonetics(language)) {
        std::string phonFile = lexspell::WritePhoneticFile(lexspell::LanguagePhonetics(language));
        int error = 0;
        auto phon = lexspell::PhoneticModule::FromBytes(phonFile, &error);
        if (!phon) {
            std::cerr << "lexbuild: the phonetic module of language " << language << " does not read back (" << error << ")\n";
            return 1;
        }
        std::string copyright = argc == 5 ? Unescape(argv[4]) : std::string();
        if (copyright.size() > 255) copyright.resize(255);
        std::string lexFile = lexspell::WriteLexicon(all, *phon, copyright, true);
        if (lexFile.empty()) {
            std::cerr << "lexbuild: the lexicon cannot hold these words\n";
            return 1;
        }
        if (!WriteFile(prefix + ".phon", phonFile) || !WriteFile(prefix + ".lex", lexFile)) return 1;
        std::cout << "lexbuild: lexicon of " << all.size() << " words, " << lexFile.size() << " bytes\n";
    }
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    // The largest prefix of the shortest words that fits.
    size_t lo = 0, hi = words.size();
    std::string best;
    std::vector<std::string> refused;
    while (lo < hi) {
        size_t mid = lo + (hi - lo + 1) / 2;
        std::vector<std::string> part(words.begin(), words.begin() + static_cast<long>(mid));
        std::string file = lexspell::WriteCoreLexicon(part, language, nullptr);
        if (file.empty()) {
            hi = mid - 1;
        } else {
            lo = mid;
            best = file;
        }
    }
    if (best.empty()) {
        std::vector<std::string> none;
        best = lexspell::WriteCoreLexicon(none, language, nullptr);
    }
    if (!WriteFile(prefix + ".core", best)) return 1;
    std::cout << "lexbuild: " << lo << " of " << words.size() << " words kept (" << unmapped << " lines outside the language's set), "
              << best.size() << " bytes\n";
    return 0;
}
