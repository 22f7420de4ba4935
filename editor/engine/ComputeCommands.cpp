#include "ComputeCommands.h"

#include <iterator>

#include "EngineRequest.h"

namespace {

// A range of command ids, each giving the operation at its place (0: the
// place does nothing).
struct CommandRange {
    std::uint32_t first;
    std::int32_t code;  // the request
    const std::int32_t* operations;
    std::uint32_t count;
    bool generated;  // request 127: arguments 0 and 2 are 1
};

// 0x1A8D-0x1A9E are one operation with its variant in argument 6.
constexpr std::int32_t kVariantOperation = 20006;
constexpr std::int32_t kVariantMarker = -1;

constexpr std::int32_t kFirst[] = {20001,          20002,          20003,          20005,          20004,          0,
                                   kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker,
                                   kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker,
                                   kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker, kVariantMarker,
                                   20070,          20072,          20078,          20073,          20092,          20093,
                                   20104,          20105,          20106,          20107,          20108,          20111,
                                   20112,          20113,          20109,          20110,          20114,          20115,
                                   20121,          20120,          20122,          20082,          20083,          20136,
                                   20137,          20138,          20139,          20140,          20141,          20144,
                                   20142,          20143,          20010,          20035,          20037,          20020,
                                   20016,          20012,          20013,          20025,          20029,          20027,
                                   20031,          20032,          20034,          20048,          20038,          20040,
                                   20036,          20045,          20044,          20017,          20065,          20064,
                                   20066,          20068,          20067,          20127,          20128,          20131,
                                   20132,          20077,          20076};
constexpr std::int32_t kSecond[] = {20156, 20162, 20164, 20177, 20171, 20160, 20163, 20157, 20166, 20167};
constexpr std::int32_t kThird[] = {20051, 20052, 20053, 20055, 20056, 20057, 20071, 20074, 20075, 20094, 20069, 20018, 20019,
                                   20021, 20022, 20024, 20026, 20014, 20028, 20030, 20033, 20015, 20039, 20041, 20042};
constexpr std::int32_t kFourth[] = {20161, 20159, 20168, 20170, 20169, 20165, 20158, 20155};

static_assert(std::size(kFirst) == 0x1ADD - 0x1A87 + 1);
static_assert(std::size(kSecond) == 0x1AE7 - 0x1ADE + 1);
static_assert(std::size(kThird) == 0x1B0C - 0x1AF4 + 1);
static_assert(std::size(kFourth) == 0x1B14 - 0x1B0D + 1);

constexpr CommandRange kRanges[] = {
    {0x1A87, 128, kFirst, std::size(kFirst), false},
    {0x1ADE, 127, kSecond, std::size(kSecond), true},
    {0x1AF4, 128, kThird, std::size(kThird), false},
    {0x1B0D, 127, kFourth, std::size(kFourth), true},
};

// Sent with the argument dialog's request code: the view asks for the
// variables first.
constexpr std::int32_t kAskVariablesOperation = 20067;
constexpr std::int32_t kAskVariablesCode = 160;

}  // namespace

std::unique_ptr<EngineRequest> MakeComputeCommandRequest(std::uint32_t commandId, DocumentCommandTarget* document)
{
    if (commandId == 0x1A86) {
        auto request = std::make_unique<EngineRequest>(126, document);
        request->SetInteger(0, 1);
        request->SetInteger(4, 20181);
        request->SetInteger(2, 1);
        return request;
    }
    if (commandId == 0x1A7B) {
        auto request = std::make_unique<EngineRequest>(149, document);
        request->SetInteger(4, 20087);
        return request;
    }
    for (const CommandRange& range : kRanges) {
        // The generated ranges repeat once more with argument 9 set.
        const std::uint32_t span = range.generated ? 2 * range.count : range.count;
        if (commandId < range.first || commandId >= range.first + span) continue;
        const std::uint32_t place = (commandId - range.first) % range.count;
        const bool repeated = commandId - range.first >= range.count;
        std::int32_t operation = range.operations[place];
        if (operation == 0) return nullptr;
        std::int32_t code = range.code;
        if (operation == kAskVariablesOperation) code = kAskVariablesCode;
        auto request = std::make_unique<EngineRequest>(code, document);
        if (operation == kVariantMarker) {
            std::int32_t variant = 1;
            for (std::uint32_t i = 0; i < place; ++i) variant += range.operations[i] == kVariantMarker ? 1 : 0;
            request->SetInteger(6, variant);
            operation = kVariantOperation;
        }
        if (range.generated) request->SetInteger(0, 1);
        request->SetInteger(4, operation);
        if (range.generated) request->SetInteger(2, 1);
        if (repeated) request->SetInteger(9, 1);
        return request;
    }
    return nullptr;
}
