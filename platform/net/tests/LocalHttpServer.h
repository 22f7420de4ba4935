// A local HTTP server for tests of URL access: /doc.tex is a document,
// any other name is not found, /loop (and a name that begins so) redirects
// to itself, /stall never answers.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

// The server sends these bytes as the body of /doc.tex, and a test can compare its fetched file
// with the same constant.
inline constexpr char kDocument[] = "\\documentclass{article}\n\\begin{document}\nFetched.\n\\end{document}\n";

// A local port nobody listens on.
inline int ClosedPort()
{
    // The address leaves the port at 0, so bind picks a free one; getsockname reads the choice
    // back before the socket is closed, and no listen is ever called on it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class LocalServer {
public:
    // The thread starts last, because Serve uses listener_ at once and the port must be known
    // before a test asks for a Url.
    LocalServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Joining before the sockets are closed matters: Serve polls listener_ and appends to held_
    // without a lock, so both may be touched here only after the thread has ended.
    ~LocalServer()
    {
        stop_ = true;
        thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listener_);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void Serve()
    {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            // Waiting at most 20 ms at a time lets the loop notice stop_ even when no client
            // connects.
            if (::poll(&wait, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            char buffer[2048] = {};
            const ssize_t got = ::recv(fd, buffer, sizeof buffer - 1, 0);
            std::string request(buffer, got > 0 ? static_cast<size_t>(got) : 0);
            // Takes the text between the first two blanks of the request line: in "GET /doc.tex
            // HTTP/1.1" the second blank is at 12, so 12 - 4 = 8 characters from position 4 give
            // "/doc.tex".
            const std::string path = request.substr(4, request.find(' ', 4) - 4);
            std::string answer;
            if (path == "/doc.tex") {
                // The size of the array counts the closing null character, which is not part of
                // the document, hence the - 1.
                answer = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sizeof kDocument - 1) + "\r\nConnection: close\r\n\r\n" +
                         kDocument;
            } else if (path.rfind("/loop", 0) == 0) {
                answer = "HTTP/1.1 302 Found\r\nLocation: " + path + "\r\nContent-Length: 0\r\n\r\n";
            } else if (path == "/stall") {
                // The connection stays open without an answer until the destructor; closing it
                // here would end the client's wait early.
                held_.push_back(fd);
                continue;
            } else {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            }
            ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace net_test
