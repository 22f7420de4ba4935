// The direct computation commands of the view: the request each command id
// makes, at the edges of its range and where a range does something of its
// own (a variant in argument 6, the argument dialog's code, the repeated
// ranges with argument 9).
#include <gtest/gtest.h>

#include "ComputeCommands.h"
#include "EngineRequest.h"

namespace {

TEST(ComputeCommandsTest, EachCommandMakesItsRequest)
{
    struct Case {
        std::uint32_t command;
        std::int32_t code;  // 0: no request
        std::int32_t operation;  // argument 4
        std::int32_t variant;  // argument 6, 0 when not set
        bool generated;  // arguments 0 and 2 set to 1
        bool repeated;  // argument 9 set to 1
    };
    const Case cases[] = {
        {0x1A86, 126, 20181, 0, true, false},  {0x1A7B, 149, 20087, 0, false, false}, {0x1A87, 128, 20001, 0, false, false},
        {0x1A8C, 0, 0, 0, false, false},       {0x1A8D, 128, 20006, 1, false, false}, {0x1A9E, 128, 20006, 18, false, false},
        {0x1A9F, 128, 20070, 0, false, false}, {0x1AD7, 160, 20067, 0, false, false}, {0x1ADD, 128, 20076, 0, false, false},
        {0x1ADE, 127, 20156, 0, true, false},  {0x1AE7, 127, 20167, 0, true, false},  {0x1AE8, 127, 20156, 0, true, true},
        {0x1AF1, 127, 20167, 0, true, true},   {0x1AF2, 0, 0, 0, false, false},       {0x1AF4, 128, 20051, 0, false, false},
        {0x1B0C, 128, 20042, 0, false, false}, {0x1B0D, 127, 20161, 0, true, false},  {0x1B1C, 127, 20155, 0, true, true},
        {0x1B1D, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::unique_ptr<EngineRequest> request = MakeComputeCommandRequest(c.command, nullptr);
        if (c.code == 0) {
            EXPECT_EQ(request, nullptr);
            continue;
        }
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->Code(), c.code);
        std::int32_t value = 0;
        EXPECT_TRUE(request->GetInteger(4, value));
        EXPECT_EQ(value, c.operation);
        value = 0;
        EXPECT_EQ(request->GetInteger(6, value), c.variant != 0);
        EXPECT_EQ(value, c.variant);
        std::int32_t first = 0, third = 0;
        EXPECT_EQ(request->GetInteger(0, first) && request->GetInteger(2, third) && first == 1 && third == 1, c.generated);
        value = 0;
        EXPECT_EQ(request->GetInteger(9, value) && value == 1, c.repeated);
    }
}

}  // namespace
