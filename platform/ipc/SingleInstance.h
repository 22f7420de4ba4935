// One running instance per user: the first process of a name holds a lock
// file in the user's runtime folder and listens on a local socket beside
// it; a later process finds the lock taken, hands its file names to the
// first one over the socket (each one answered once the first instance has
// handled it) and ends.
//
// The runtime folder is $XDG_RUNTIME_DIR when it is a folder of the user's
// own that nobody else may enter, else /tmp/<name prefix>-<uid>, made with
// mode 0700 and refused when it belongs to someone else or others may
// enter it. The socket answers only processes of the same user.
#pragma once

#include <QObject>

#include <QByteArray>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace lwp {

class SingleInstance : public QObject {
public:
    enum class Role {
        kFirst,  // this process holds the lock
        kSecond,  // another process holds it
        kUnknown,  // no lock could be taken for another reason
    };

    // name: the instance name; it names the lock file and the socket.
    explicit SingleInstance(const std::string& name);
    ~SingleInstance() override;

    // Takes the lock when it is free. The lock lives as long as the object.
    Role Claim();

    // First instance: listens for later ones. onActivate runs when one
    // connects, onFile for each file name it hands over (in order).
    bool Listen(std::function<void()> onActivate, std::function<void(const std::string&)> onFile);

    // Later instance: tries to reach the first one up to tries times, the
    // attempts intervalMs apart, and hands it the files. True when it was
    // reached and took every file.
    bool HandOver(const std::vector<std::string>& files, int tries, int intervalMs);

    const std::string& Folder() const { return folder_; }
    std::string SocketPath() const;
    std::string LockPath() const;

private:
    void OnConnection();
    void OnData(QLocalSocket* socket);

    std::string name_;
    std::string folder_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    std::function<void()> onActivate_;
    std::function<void(const std::string&)> onFile_;
    std::map<QLocalSocket*, QByteArray> pending_;
};

// The user's runtime folder as above; empty when none can be had.
std::string UserRuntimeFolder(const std::string& fallbackPrefix);

}  // namespace lwp
