// Regular expressions on value names, over the C library's POSIX
// interface (regcomp, regexec, regerror, regfree).
//
// Pattern flags: the low three bits go to regcomp as they are
// (REG_EXTENDED, REG_ICASE, REG_NEWLINE), bits 4 to 6 move down one place
// (bit 4 is REG_NOSUB); bit 3 and bits above 6 are dropped. Match flags:
// the low three bits (REG_NOTBOL, REG_NOTEOL, REG_STARTEND).
//
// Status codes: those of the library for 0 to 14; its code 16 is 15 here,
// and every other code 16.
#pragma once

#include <regex.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int kPatternExtended = 0x01;
inline constexpr int kPatternIgnoreCase = 0x02;
inline constexpr int kPatternNewline = 0x04;
inline constexpr int kPatternNoSub = 0x10;

inline constexpr int kPatternStatusNoMatch = 1;
inline constexpr int kPatternStatusNoMemory = 12;
inline constexpr int kPatternStatusInvalidArgument = 15;
inline constexpr int kPatternStatusOther = 16;

// The result of a match: the matched text and, for the whole match (0) and
// each parenthesised group, a start and end offset into it (-1, -1 for a
// group that did not take part).
class RegistryMatch {
public:
    std::string text;
    std::vector<std::pair<int, int>> groups;

    // The text of group i; empty for a group that did not take part.
    std::string GroupText(std::size_t i) const;
    // Puts newText in place of group i and moves the other groups: those
    // after it by the change in length, those around it grow or shrink,
    // those inside it are dropped. False for a group that did not take part.
    bool ReplaceGroup(std::size_t i, std::string_view newText);
    // Replaces several groups, from the one that starts last to the one that
    // starts first (of equal starts the one that ends first goes first);
    // true when all of them were replaced.
    bool ReplaceGroups(const std::vector<std::pair<std::size_t, std::string>>& replacements);
};

class RegistryPattern {
public:
    RegistryPattern() = default;
    RegistryPattern(std::string text, int flags);
    RegistryPattern(const RegistryPattern& other);
    RegistryPattern& operator=(const RegistryPattern& other);
    ~RegistryPattern();

    // A changed text drops the compiled expression and the status.
    void SetText(std::string text);
    const std::string& Text() const { return text_; }
    int Flags() const { return flags_; }

    // Compiles on first use; true when the subject matches. The result, when
    // asked for, holds the matched part of the subject with offsets relative
    // to its start.
    bool Match(std::string_view subject, int matchFlags, RegistryMatch* result = nullptr);

    int Status() const { return status_; }
    std::string StatusText() const;

private:
    void Drop();
    bool Compile();

    std::string text_;
    bool hasText_ = false;
    int flags_ = 0;
    regex_t compiled_{};
    bool isCompiled_ = false;
    int status_ = 0;
};
