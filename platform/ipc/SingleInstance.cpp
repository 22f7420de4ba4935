// The single-instance guard over a lock file and a local socket.
#include "SingleInstance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace lwp {
namespace {

// Messages: a kind byte and, for a file, its length (4 bytes, little
// endian) and bytes. Each message is answered with one byte once handled.
constexpr char kActivate = 'A';
// For example "a.tex" travels as F, the bytes 5 0 0 0, then the five letters.
constexpr char kFile = 'F';
constexpr char kDone = 'K';
constexpr std::uint32_t kMaxName = 65536;
// The answer comes only after the first instance's callback has returned, so this wait has to
// cover the handling of a file, not just its transfer.
constexpr int kAnswerWaitMs = 120000;

// lstat does not follow a symbolic link, so a link to a folder is refused too. The mask 077 covers
// all group and other permission bits.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string UserRuntimeFolder(const std::string& fallbackPrefix)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && IsPrivateFolder(runtime)) return runtime;
    const std::string folder = "/tmp/" + fallbackPrefix + "-" + std::to_string(geteuid());
    // A folder that already exists is accepted here, because the check below decides by its owner
    // and mode whether it may be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    return IsPrivateFolder(folder) ? folder : std::string();
}

// Only the folder prefix is lowercased; the lock and socket keep the name as given. "Test550"
// falls back to /tmp/test550-<uid> but has Test550.lock in it. If no folder can be had, folder_
// stays empty and Claim answers kUnknown.
SingleInstance::SingleInstance(const std::string& name) : name_(name)
{
    std::string prefix;
    for (char c : name) prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    folder_ = UserRuntimeFolder(prefix);
}

SingleInstance::~SingleInstance()
{
    // The server goes before the lock, so a process that takes the lock next does not meet this
    // one's socket still being served.
    if (server_) {
        server_->close();
        delete server_;
    }
    // Closing the descriptor releases the lock. The lock file itself stays, as its existence means
    // nothing; only the flock on it counts.
    if (lockFd_ >= 0) close(lockFd_);
}

std::string SingleInstance::SocketPath() const { return folder_.empty() ? std::string() : folder_ + "/" + name_ + ".socket"; }
std::string SingleInstance::LockPath() const { return folder_.empty() ? std::string() : folder_ + "/" + name_ + ".lock"; }

SingleInstance::Role SingleInstance::Claim()
{
    // Claiming again while holding the lock is harmless and gives the same answer.
    if (lockFd_ >= 0) return Role::kFirst;
    if (folder_.empty()) return Role::kUnknown;
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor and with it the
    // lock; O_NOFOLLOW refuses a symbolic link in the lock file's place.
    const int fd = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Role::kUnknown;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return Role::kFirst;
    }
    // Saved first, because close may change errno. EWOULDBLOCK means somebody holds the lock;
    // another error says nothing about who is first.
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? Role::kSecond : Role::kUnknown;
}

bool SingleInstance::Listen(std::function<void()> onActivate, std::function<void(const std::string&)> onFile)
{
    // Claim must have returned kFirst, since the socket removal below would otherwise cut off a
    // running instance.
    if (lockFd_ < 0) return false;
    onActivate_ = std::move(onActivate);
    onFile_ = std::move(onFile);
    // The lock is ours, so a socket left there belongs to a process that
    // has ended.
    QLocalServer::removeServer(QString::fromStdString(SocketPath()));
    server_ = new QLocalServer;
    // Must be set before listen, which creates the socket with these permissions.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(QString::fromStdString(SocketPath()))) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    return true;
}

void SingleInstance::OnConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Only the same user may hand over files.
        struct ucred peer {};
        socklen_t length = sizeof peer;
        if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
            peer.uid != geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnData(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending_.erase(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected raise no new signal, so they are
        // handled here.
        if (socket->bytesAvailable()) OnData(socket);
    }
}

// The socket is a byte stream: one call may bring part of a message or several at once. Bytes
// collect per socket, whole messages are handled in order, and a partial one waits for the next
// readyRead.
void SingleInstance::OnData(QLocalSocket* socket)
{
    QByteArray& pending = pending_[socket];
    pending.append(socket->readAll());
    while (!pending.isEmpty()) {
        const char kind = pending[0];
        if (kind == kActivate) {
            pending.remove(0, 1);
            if (onActivate_) onActivate_();
        } else if (kind == kFile) {
            if (pending.size() < 5) return;
            std::uint32_t n = 0;
            for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(pending[1 + i])) << (8 * i);
            // Checked before waiting for the name, so a false length cannot make the buffer grow
            // towards 4 GB.
            if (n > kMaxName) {
                // The abort can run the disconnected handler, which erases the entry that pending
                // refers to. Hence the immediate return; erasing again does no harm.
                socket->abort();
                pending_.erase(socket);
                return;
            }
            if (pending.size() < 5 + static_cast<qsizetype>(n)) return;
            const std::string file(pending.constData() + 5, n);
            pending.remove(0, 5 + static_cast<qsizetype>(n));
            if (onFile_) onFile_(file);
        } else {
            socket->abort();
            pending_.erase(socket);
            return;
        }
        // Sent after the callback, so the sender learns that the message was handled and not
        // merely received.
        socket->putChar(kDone);
        socket->flush();
    }
}

// Sends the activation first, even with no files, then one file at a time, waiting for each
// answer. A failure stops the sequence, but files already answered stay handed over.
bool SingleInstance::HandOver(const std::vector<std::string>& files, int tries, int intervalMs)
{
    if (folder_.empty()) return false;
    QLocalSocket socket;
    bool connected = false;
    for (int attempt = 0; attempt < tries && !connected; ++attempt) {
        if (attempt) QThread::msleep(static_cast<unsigned long>(intervalMs));
        socket.connectToServer(QString::fromStdString(SocketPath()));
        connected = socket.waitForConnected(1000);
        // Resets the socket so that the next attempt starts unconnected.
        if (!connected) socket.abort();
    }
    if (!connected) return false;
    const auto send = [&socket](char kind, const std::string& text) {
        QByteArray message(1, kind);
        if (kind == kFile) {
            const std::uint32_t n = static_cast<std::uint32_t>(text.size());
            // Lowest byte first, as OnData reads it: 3000 is 0x0BB8 and goes out as B8 0B 00 00.
            for (int shift = 0; shift < 32; shift += 8) message.append(static_cast<char>((n >> shift) & 0xFF));
            message.append(text.data(), static_cast<qsizetype>(text.size()));
        }
        socket.write(message);
        if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
        // Wait until the first instance has handled the message.
        QElapsedTimer clock;
        clock.start();
        while (socket.bytesAvailable() < 1) {
            if (!socket.waitForReadyRead(kAnswerWaitMs - static_cast<int>(clock.elapsed()))) return false;
        }
        char answer = 0;
        return socket.getChar(&answer) && answer == kDone;
    };
    if (!send(kActivate, std::string())) return false;
    for (const std::string& file : files) {
        if (!send(kFile, file)) return false;
    }
    socket.disconnectFromServer();
    return true;
}

}  // namespace lwp
