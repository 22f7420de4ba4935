// The computation operations: the numbers the dialogs and the automation
// send for a rule or a method, the bounds of the ranges the engine tests,
// and one name per number (stored documents and automation clients keep the
// numbers).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "ComputeOperations.h"

namespace {

TEST(ComputeOperations, RulesAndMethodsGiveTheirOperationAndNothingOutsideTheirRange)
{
    struct Case {
        int number;
        std::int32_t area;
        std::int32_t fit;
    };
    // Zero stands for no operation. The columns differ at number 0, which is a valid rule (20095)
    // but not a method, and the fit numbers jump from 20117 to 20125, so they can't be had by
    // adding a fixed base.
    const Case cases[] = {
        {-1, 0, 0}, {0, 20095, 0}, {1, 20096, 20116}, {2, 20097, 20117}, {3, 20098, 20125}, {4, 20099, 20126}, {5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compute::ApproxAreaOperation(c.number), c.area) << "rule " << c.number;
        EXPECT_EQ(compute::FitCurveOperation(c.number), c.fit) << "method " << c.number;
    }
}

TEST(ComputeOperations, RangesEndWhereTheirFirstAndLastOperationsAre)
{
    struct Case {
        const char* range;
        bool (*test)(std::int32_t);
        std::int32_t first;
        std::int32_t last;
    };
    const Case cases[] = {
        {"matrices", compute::IsMatrixOperation, 20010, 20048},
        {"combining", compute::IsCombine, 20051, 20057},
        {"equations", compute::IsSolveEquation, 20070, 20072},
        {"ODEs", compute::IsSolveODE, 20073, 20076},
        {"recursions", compute::IsSolveRecursion, 20078, 20079},
        {"areas", compute::IsApproxArea, 20095, 20099},
        {"simplex", compute::IsSimplex, 20104, 20108},
        {"statistics", compute::IsStatistics, 20109, 20126},
        {"vector calculus", compute::IsVectorCalculus, 20136, 20143},
        {"plots", compute::IsPlot, 20153, 20178},
    };
    // Probes both edges from inside and outside: for matrices, 20009 and 20049 must fail while
    // 20010 and 20048 pass. Numbers between the edges are not tried.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.test(c.first - 1)) << c.range;
        EXPECT_TRUE(c.test(c.first)) << c.range;
        EXPECT_TRUE(c.test(c.last)) << c.range;
        EXPECT_FALSE(c.test(c.last + 1)) << c.range;
    }
    EXPECT_EQ(compute::kPlotBase + 4, compute::kPlot2DRect);
}

TEST(ComputeOperations, EveryNumberHasOneName)
{
    // C++ lets two enumerators share a value without complaint, so the check has to read the
    // header's text.
    std::ifstream in(std::string(LW_REQUESTS_DIR) + "/ComputeOperations.h");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    // The match iterators point into this string, so it must outlive the loop.
    const std::string all = text.str();
    // Only entries written with single spaces around the equals sign, a five-digit number starting
    // with 20 and a comma directly after it are seen.
    static const std::regex entry(R"((k\w+) = (20\d\d\d),)");
    std::map<int, std::string> names;
    int count = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), entry); it != std::sregex_iterator(); ++it, ++count) {
        const int number = std::stoi((*it)[2].str());
        // On a repeated number emplace keeps the earlier entry, so the message can give both
        // names.
        const auto [at, added] = names.emplace(number, (*it)[1].str());
        EXPECT_TRUE(added) << number << " is both " << at->second << " and " << (*it)[1].str();
    }
    // Without this floor, a pattern that matched nothing would let the test pass.
    EXPECT_GT(count, 100);
}

}  // namespace
