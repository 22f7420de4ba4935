// The paragraph tokens of a reader's token listing (the "token 3" lines of
// testdata/latex/golden/*.tokens, bytes written as \xNN).
#pragma once

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

// Returns the tokens in listing order with their escapes turned back into bytes; a file that
// cannot be opened gives an empty list.
inline std::vector<std::string> ParagraphTokensOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> tokens;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("token 3", 0) != 0) continue;
        const std::string raw = line.substr(line.find(": ") + 2);
        std::string token;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // Both hex digits must be present, otherwise the backslash is copied as an ordinary
            // character.
            const bool escape = raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x' &&
                                std::isxdigit(static_cast<unsigned char>(raw[i + 2])) &&
                                std::isxdigit(static_cast<unsigned char>(raw[i + 3]));
            if (!escape) {
                token += raw[i];
                continue;
            }
            token += static_cast<char>(std::stoi(raw.substr(i + 2, 2), nullptr, 16));
            // With the loop's own increment this passes all four characters, so "\x0d" adds one
            // byte of value 13.
            i += 3;
        }
        tokens.push_back(token);
    }
    return tokens;
}
