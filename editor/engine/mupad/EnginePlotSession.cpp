/*
 * Asks the installed maker for a plot session, giving null without one.
 */
#include "EnginePlotSession.h"

EnginePlotSession::~EnginePlotSession() = default;

std::unique_ptr<EnginePlotSession> MakeEnginePlotSession() { return Services().plotSessions ? Services().plotSessions() : nullptr; }
