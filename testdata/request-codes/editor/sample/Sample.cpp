// Each use below writes a request code as a number, once of each kind the
// request code check reports; the named and empty requests at the end are
// not reported.
#include "EngineRequest.h"
#include "RequestCodes.h"

namespace {
constexpr std::int32_t kPasteCode = 18;
}

void Built(DocumentCommandTarget* target)
{
    EngineRequest request(14, target);
    auto made = std::make_unique<EngineRequest>(45, target);
    EngineRequest paste(kPasteCode, target);
    request.SetCode(26);
    if (request.Code() == 11) return;
    switch (request.Code()) {
    case 6: break;
    default: break;
    }
    switch (made->Code()) {
    case req::ReqDeleteLeft:
    case 8: break;
    default: break;
    }
}

void Held(EngineRequest& request)
{
    const std::int32_t code = request.Code();
    if (code == 12 || code == req::ReqUndo) return;
    switch (code) {
    case 13: break;
    default: break;
    }
}

void NotReported(DocumentCommandTarget* target, int kind)
{
    EngineRequest empty(0, target);
    EngineRequest named(req::ReqPaste, target);
    // EngineRequest commented(14, target);
    const int width = target->Code();
    if (width == 5) return;
    switch (kind) {
    case 3: break;
    default: break;
    }
}
