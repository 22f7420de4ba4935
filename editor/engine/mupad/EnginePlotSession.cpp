#include "EnginePlotSession.h"

namespace {
EnginePlotSessionMaker& Maker()
{
    static EnginePlotSessionMaker maker;
    return maker;
}
}  // namespace

EnginePlotSession::~EnginePlotSession() = default;

void SetEnginePlotSessionMaker(EnginePlotSessionMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<EnginePlotSession> MakeEnginePlotSession() { return Maker() ? Maker()() : nullptr; }
