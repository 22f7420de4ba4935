// Named events between the processes of one user: one side makes the event
// and looks whether it was signalled; any process of the same user signals
// it by its name, for instance a viewer that has closed wakes the program
// that waits for it. Other users' events are out of reach.
#pragma once

#include <semaphore.h>

#include <string>

namespace lw::proc {

class NamedEvent {
public:
    // Makes the event (not signalled) or opens it when it exists already.
    explicit NamedEvent(const std::string& name);
    // The maker takes the name away: later signals find no event.
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // False when the event could not be made (a name too long, or no room).
    bool IsValid() const { return semaphore_ != SEM_FAILED; }
    // True when it was signalled since the last look; clears it. Never waits.
    bool TakeSignal();

private:
    std::string key_;
    sem_t* semaphore_ = SEM_FAILED;
    bool made_ = false;
};

// Signals the event of that name; false when no such event exists.
bool SignalNamedEvent(const std::string& name);

}  // namespace lw::proc
