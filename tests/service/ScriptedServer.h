#pragma once

// A server on a thread of its own that answers each request with bytes of
// the test's choosing, whatever HTTP says of them: a head written as it is
// (a status line, headers, a framing), then a piece written over and over up
// to a number of bytes or for as long as the client reads, then the end of
// the connection. Each connection answers one request; connections are
// served side by side.
#include "LoopbackServerThread.h"

#include <QByteArray>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ScriptedServer {
public:
    struct Script {
        Script(QByteArray head = {}, QByteArray piece = {}, qint64 most = 0)
            : head(std::move(head))
            , piece(std::move(piece))
            , most(most)
        {}
        QByteArray head;  // written first
        QByteArray piece; // then written over and over...
        qint64 most;      // ...up to this many bytes in all (-1: for as long as the client reads)
    };
    // Called on the server's thread with each request's head.
    using Author = std::function<Script(const std::string& request)>;

    explicit ScriptedServer(Author author)
        : author_(std::move(author))
    {
        server_.start([this] { run(); });
    }

    ~ScriptedServer() { server_.stop(); }

    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    quint16 port() const { return server_.port(); }
    int requests() const { return requests_; }
    // Bytes written, heads included.
    qint64 sent() const { return sent_; }
    // Whether every answer begun has ended (written whole, or its client gone).
    bool idle() const { return requests_ == ended_; }
    std::vector<std::string> seen() const
    {
        const std::lock_guard<std::mutex> lock(seenLock_);
        return seen_;
    }

private:
    struct Client {
        explicit Client(int socket)
            : fd(socket)
        {}
        int fd;
        std::string request;
        bool answering = false;
        std::string pending; // of the head or the current piece
        Script script;
        qint64 written = 0; // of the pieces
    };

    void run()
    {
        std::vector<Client> clients;
        while (!server_.stopping()) {
            std::vector<pollfd> fds{{server_.listener(), POLLIN, 0}};
            for (const Client& client : clients) {
                fds.push_back({client.fd, short(client.answering ? POLLOUT : POLLIN), 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) {
                continue;
            }
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(server_.listener(), nullptr, nullptr);
                if (fd >= 0) {
                    clients.emplace_back(fd);
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) {
                    continue;
                }
                auto client =
                    std::find_if(clients.begin(), clients.end(), [&](const Client& c) { return c.fd == fds[i].fd; });
                if (!(client->answering ? write(*client) : read(*client))) {
                    ::shutdown(client->fd, SHUT_WR);
                    ::close(client->fd);
                    if (client->answering) {
                        ++ended_;
                    }
                    clients.erase(client);
                }
            }
        }
        for (const Client& client : clients) {
            ::close(client.fd);
        }
    }

    // False once the connection is to end.
    bool read(Client& client)
    {
        char buffer[4096];
        const ssize_t got = ::read(client.fd, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        client.request.append(buffer, size_t(got));
        const size_t end = client.request.find("\r\n\r\n");
        if (end == std::string::npos) {
            return true;
        }
        {
            const std::lock_guard<std::mutex> lock(seenLock_);
            seen_.push_back(client.request.substr(0, end));
        }
        client.script = author_(client.request.substr(0, end));
        client.pending = client.script.head.toStdString();
        client.answering = true;
        ++requests_;
        return true;
    }

    bool write(Client& client)
    {
        if (client.pending.empty()) {
            const Script& script = client.script;
            const bool more = script.most < 0 || client.written < script.most;
            if (!more || script.piece.isEmpty()) {
                return false;
            }
            client.pending = script.piece.toStdString();
            if (script.most >= 0) {
                client.pending.resize(
                    size_t(std::min<qint64>(qint64(client.pending.size()), script.most - client.written)));
            }
            client.written += qint64(client.pending.size());
        }
        const ssize_t wrote = ::send(client.fd, client.pending.data(), client.pending.size(), MSG_NOSIGNAL);
        if (wrote <= 0) {
            return false;
        }
        sent_ += wrote;
        client.pending.erase(0, size_t(wrote));
        return true;
    }

    Author author_;
    LoopbackServerThread server_;
    std::atomic<int> requests_{0};
    std::atomic<int> ended_{0};
    std::atomic<qint64> sent_{0};
    mutable std::mutex seenLock_;
    std::vector<std::string> seen_;
};

} // namespace testsupport
