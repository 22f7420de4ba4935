// What the MuPAD engine knows of its plot session: the session itself is
// made above the engine layer (it works on plot objects and the documents'
// plot files) by the maker registered here, and the engine owns it from
// the start of its kernel to its end and forwards its plot operations.
#pragma once

#include <functional>
#include <memory>
#include <string>

class EnginePlotSession {
public:
    virtual ~EnginePlotSession();
    // Ends the plot and its viewer.
    virtual bool Remove(int handle) = 0;
    // The plot's view ranges as the viewer last gave them; 1 when
    // written, -1 otherwise.
    virtual int WriteRangesText(int handle, std::string& out) = 0;
    virtual void RemoveAll() = 0;
};

using EnginePlotSessionMaker = std::function<std::unique_ptr<EnginePlotSession>()>;
// The maker the MuPAD engine calls when its kernel starts (none: no session).
void SetEnginePlotSessionMaker(EnginePlotSessionMaker maker);
std::unique_ptr<EnginePlotSession> MakeEnginePlotSession();
