#include "platform/proc/NamedEvent.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lw::proc {

namespace {

// The system's name of an event: the user's id keeps users apart, and "/"
// (which such names cannot hold after the first character) becomes "\".
std::string KeyOf(const std::string& name)
{
    std::string key = "/lumenwrite-event-" + std::to_string(::getuid()) + "-" + name;
    std::replace(key.begin() + 1, key.end(), '/', '\\');
    return key;
}

}  // namespace

NamedEvent::NamedEvent(const std::string& name) : key_(KeyOf(name))
{
    semaphore_ = ::sem_open(key_.c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (semaphore_ != SEM_FAILED) made_ = true;
    else if (errno == EEXIST) semaphore_ = ::sem_open(key_.c_str(), 0);
}

NamedEvent::~NamedEvent()
{
    if (semaphore_ == SEM_FAILED) return;
    ::sem_close(semaphore_);
    if (made_) ::sem_unlink(key_.c_str());
}

bool NamedEvent::TakeSignal()
{
    if (semaphore_ == SEM_FAILED) return false;
    // An event is set or not: signals given twice count once.
    bool signalled = false;
    while (::sem_trywait(semaphore_) == 0) signalled = true;
    return signalled;
}

bool SignalNamedEvent(const std::string& name)
{
    sem_t* semaphore = ::sem_open(KeyOf(name).c_str(), 0);
    if (semaphore == SEM_FAILED) return false;
    const bool posted = ::sem_post(semaphore) == 0;
    ::sem_close(semaphore);
    return posted;
}

}  // namespace lw::proc
