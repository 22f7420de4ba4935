// Shared by the style model's tests: a clean program state per test and a
// recorder of the warnings shown.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StyleFile.h"

class StyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWarningsEnabled(true);
        SetWarningSink([this](const std::string& text) { warnings.push_back(text); });
        SetModifiedHook([this] { ++modified; });
        SetStyleFileVersion(0);
        SetCurrentStyle(&style);
        RegisterStandardHandlers();
    }
    void TearDown() override
    {
        SetCurrentStyle(nullptr);
        SetWarningSink(nullptr);
        SetModifiedHook(nullptr);
        SetBodyTextFont(nullptr);
        SetBodyTextParagraph(nullptr);
        DestroyAllStyleItems();
    }
    static std::string TestFile(const std::string& name)
    {
        std::ifstream in(std::string(LW_TESTDATA_DIR) + "/stylesmith/" + name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads text into the fixture's style; false when the reader threw.
    bool Read(const std::string& text)
    {
        try {
            ReadStyleFile(style, text);
            return true;
        } catch (const LogicError&) {
            return false;
        }
    }
    StyleItemSet style;
    std::vector<std::string> warnings;
    int modified = 0;
};
