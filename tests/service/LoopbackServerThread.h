#pragma once

// A listening socket on 127.0.0.1 (a free port) and the thread that serves
// it, for test servers that must answer while the test's own thread is busy
// or held. The owner starts it once its own members are ready and stops it
// in its destructor, before they go.
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

class LoopbackServerThread {
public:
    LoopbackServerThread() = default;
    ~LoopbackServerThread() { stop(); }

    LoopbackServerThread(const LoopbackServerThread&) = delete;
    LoopbackServerThread& operator=(const LoopbackServerThread&) = delete;

    // Opens the listener and runs `serve` on the thread; when the socket
    // cannot be opened, port() stays 0 and nothing runs.
    void start(std::function<void()> serve)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread(std::move(serve));
    }

    void stop()
    {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
        }
    }

    int listener() const { return listener_; }
    quint16 port() const { return port_; }
    bool stopping() const { return stopping_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace testsupport
