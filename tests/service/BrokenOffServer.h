#pragma once

// A server on a thread of its own whose answers break off: once `together`
// requests are in, it answers each with a status of 200, a Content-Length
// of `announced` and `sent` bytes of body, and closes the connection. It
// runs while the test's thread is held, so that the network layer's word of
// the closes waits for the test's thread, as it does for a busy guide's.
#include "LoopbackServerThread.h"

#include <QByteArray>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class BrokenOffServer {
public:
    BrokenOffServer(qint64 announced, qint64 sent, int together)
        : announced_(announced)
        , sent_(sent)
        , together_(together)
    {
        server_.start([this] { run(); });
    }

    ~BrokenOffServer()
    {
        server_.stop();
    }

    BrokenOffServer(const BrokenOffServer&) = delete;
    BrokenOffServer& operator=(const BrokenOffServer&) = delete;

    quint16 port() const { return server_.port(); }
    int requests() const { return requests_; }
    // Answers broken off whose client has seen the close (it closed its end
    // of the connection in turn), or that waited a second for it.
    int closed() const { return closed_; }

private:
    struct Client {
        int fd;
        std::string request;
    };

    void run()
    {
        std::vector<Client> reading;
        std::vector<int> waiting;
        while (!server_.stopping()) {
            std::vector<pollfd> fds{{server_.listener(), POLLIN, 0}};
            for (const Client& client : reading) {
                fds.push_back({client.fd, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(server_.listener(), nullptr, nullptr);
                if (fd >= 0) {
                    reading.push_back({fd, {}});
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    continue;
                }
                auto client =
                    std::find_if(reading.begin(), reading.end(), [&](const Client& c) { return c.fd == fds[i].fd; });
                char buffer[4096];
                const ssize_t got = ::read(client->fd, buffer, sizeof buffer);
                if (got <= 0) {
                    ::close(client->fd);
                    reading.erase(client);
                    continue;
                }
                client->request.append(buffer, size_t(got));
                if (client->request.find("\r\n\r\n") != std::string::npos) {
                    waiting.push_back(client->fd);
                    reading.erase(client);
                    ++requests_;
                }
            }
            if (int(waiting.size()) >= together_) {
                for (int fd : waiting) {
                    answer(fd);
                }
                for (int fd : waiting) {
                    awaitClose(fd);
                    ++closed_;
                }
                waiting.clear();
            }
        }
        for (const Client& client : reading) {
            ::close(client.fd);
        }
        for (int fd : waiting) {
            ::close(fd);
        }
    }

    void answer(int fd) const
    {
        std::string head =
            "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(announced_) + "\r\n\r\n";
        head.append(size_t(sent_), '\0');
        size_t done = 0;
        while (done < head.size()) {
            const ssize_t wrote = ::send(fd, head.data() + done, head.size() - done, MSG_NOSIGNAL);
            if (wrote <= 0) {
                break;
            }
            done += size_t(wrote);
        }
        ::shutdown(fd, SHUT_WR);
    }

    // The client closes its end once its network layer has seen ours.
    void awaitClose(int fd) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        char buffer[4096];
        while (!server_.stopping() && std::chrono::steady_clock::now() < until) {
            pollfd one{fd, POLLIN, 0};
            if (::poll(&one, 1, 20) > 0 && ::read(fd, buffer, sizeof buffer) <= 0) {
                break;
            }
        }
        ::close(fd);
    }

    qint64 announced_;
    qint64 sent_;
    int together_;
    std::atomic<int> requests_{0};
    std::atomic<int> closed_{0};
    // Last, so that its thread stops before the members it reads go.
    LoopbackServerThread server_;
};

} // namespace testsupport
