// What the command table's generated lexer and parser share: the lexer's
// cursor and list stack, and the record under construction.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CommandRecord.h"

namespace writerframe::table {

struct Lexer {
    const char* cursor = nullptr;
    const char* limit = nullptr;
    std::vector<int> lists{0};
};

// Returns the next token's number (0 at the end) and its text.
int NextToken(Lexer& lexer, std::string_view& text);

struct Builder {
    writerframe::CommandMap& map;
    std::unique_ptr<writerframe::CommandRecord> record;
    writerframe::CommandTranslation working;

    void NewEntry() { record = std::make_unique<writerframe::CommandRecord>(); }
    void Parameter(bool optional, bool string, bool moving)
    {
        // The arrays have room for ten; the tables hold no more.
        int& n = record->parameterCount;
        if (n >= writerframe::kMaxCommandParameters) return;
        record->optional[n] = optional;
        record->string[n] = string;
        record->moving[n] = moving;
        ++n;
    }
    void Mode(int kind)
    {
        record->kind = kind;
        if (kind == writerframe::CommandKind::kMathOperator) {
            record->parameterCount = 2;
            record->optional[0] = record->optional[1] = false;
            record->string[0] = record->string[1] = false;
            record->moving[0] = record->moving[1] = false;
        }
    }
    void Translation(int index)
    {
        if (index == 0) record->translations.fill(working);
        else record->translations[static_cast<std::size_t>(index)] = working;
    }
    void Store()
    {
        std::string name = record->name;
        map[name] = std::move(record);
    }
};

}  // namespace writerframe::table
