// The inputs on which the formula fuzzer once failed
// (testdata/model/math/fuzz-finds), replayed through the fuzzer's own
// checks: reading, writing, copying, layout, drawing and hit testing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FormulaChecks.h"

using namespace structure_test;

namespace {

TEST(FormulaFuzzFinds, ReplayedInputsPass)
{
    Scope names;
    FixedMetricsDevice device;
    const std::filesystem::path folder = std::filesystem::path(LW_TESTDATA_DIR) / "model/math/fuzz-finds";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(CheckFormula(text, device, false), "");
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
