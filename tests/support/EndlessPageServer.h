#pragma once

// A web page that never ends, served from a thread of its own: every request
// is answered with an HTML document (Transfer-Encoding: chunked) whose
// paragraphs come in chunks of 16 KB for as long as the browser takes them,
// written as fast as it reads, so that the browser's network thread always
// finds more waiting. It stops writing to a client once the client goes, and
// stops altogether when it is destroyed.
#include "../service/LoopbackServerThread.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

namespace testsupport {

class EndlessPageServer {
public:
    static constexpr int kChunk = 16 * 1024;

    EndlessPageServer() { server_.start([this] { run(); }); }
    ~EndlessPageServer() { server_.stop(); }

    EndlessPageServer(const EndlessPageServer&) = delete;
    EndlessPageServer& operator=(const EndlessPageServer&) = delete;

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.port()).arg(path));
    }
    int requests() const { return requests_; }
    // Body bytes written so far, and the clients still being written to.
    qint64 sent() const { return sent_; }
    int clients() const { return clients_; }

private:
    struct Client {
        int fd = -1;
        QByteArray request;
        // What is left to write of the piece under way.
        QByteArray pending;
        bool answering = false;
    };

    static QByteArray chunk()
    {
        // A paragraph of text and markup, as an article's body has.
        QByteArray paragraph = "<p>";
        while (paragraph.size() < kChunk - 8)
            paragraph += "Fossils of the late Cretaceous, <b>strata</b> and bones. ";
        paragraph.truncate(kChunk - 4);
        paragraph += "</p>";
        return QByteArray::number(paragraph.size(), 16) + "\r\n" + paragraph + "\r\n";
    }

    void run()
    {
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        const QByteArray start = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>Article</h1>";
        const QByteArray first = head + QByteArray::number(start.size(), 16) + "\r\n" + start + "\r\n";
        const QByteArray next = chunk();
        std::vector<Client> clients;
        const auto drop = [&](std::vector<Client>::iterator it) {
            ::close(it->fd);
            return clients.erase(it);
        };
        while (!server_.stopping()) {
            std::vector<pollfd> fds{{server_.listener(), POLLIN, 0}};
            for (const Client& client : clients)
                fds.push_back({client.fd, short(client.answering ? POLLOUT : POLLIN), 0});
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(server_.listener(), nullptr, nullptr);
                if (fd >= 0) {
                    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                    clients.push_back({fd, {}, {}, false});
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                auto it = std::find_if(clients.begin(), clients.end(), [&](const Client& c) { return c.fd == fds[i].fd; });
                if (it == clients.end() || !fds[i].revents)
                    continue;
                if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                    drop(it);
                    continue;
                }
                if (!it->answering) {
                    char buffer[4096];
                    const ssize_t got = ::read(it->fd, buffer, sizeof buffer);
                    if (got <= 0) {
                        if (got == 0 || (errno != EAGAIN && errno != EINTR))
                            drop(it);
                        continue;
                    }
                    it->request.append(buffer, got);
                    if (it->request.contains("\r\n\r\n")) {
                        it->answering = true;
                        it->pending = first;
                        ++requests_;
                    }
                    continue;
                }
                // Written while the socket takes it.
                for (;;) {
                    if (it->pending.isEmpty()) {
                        it->pending = next;
                        sent_ += next.size();
                    }
                    const ssize_t wrote = ::send(it->fd, it->pending.constData(), size_t(it->pending.size()), MSG_NOSIGNAL);
                    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                        break;
                    if (wrote <= 0) {
                        drop(it);
                        break;
                    }
                    it->pending.remove(0, wrote);
                }
            }
            clients_ = int(std::count_if(clients.begin(), clients.end(), [](const Client& c) { return c.answering; }));
        }
        for (const Client& client : clients)
            ::close(client.fd);
        clients_ = 0;
    }

    std::atomic<int> requests_{0};
    std::atomic<qint64> sent_{0};
    std::atomic<int> clients_{0};
    // Last, so that its thread stops before the members it reads go.
    LoopbackServerThread server_;
};

} // namespace testsupport
