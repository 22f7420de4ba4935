// What the MuPAD engine knows of its plot session: the session itself is
// made above the engine layer (it works on plot objects and the documents'
// plot files) by the maker registered here, and the engine owns it from
// the start of its kernel to its end and forwards its plot operations.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "EditorServices.h"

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

// A session from the installed maker (Services().plotSessions), which the
// MuPAD engine calls when its kernel starts; none without a maker.
std::unique_ptr<EnginePlotSession> MakeEnginePlotSession();
