#pragma once

// A server on a thread of its own that answers every request with a chunked
// body (Transfer-Encoding: chunked) and writes it as fast as the client
// takes it: the network layer's thread then finds bytes waiting on its
// socket whenever it looks, which a server on the test's own thread,
// writing from its event loop, does not ensure. It stops writing once the
// client goes, once `most` body bytes went, or when it is destroyed.
#include "LoopbackServerThread.h"

#include <QByteArray>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace testsupport {

class ChunkedFlood {
public:
    enum class Body {
        // One chunk whose size line says `chunkSize` (hex), then its bytes.
        OneChunk,
        // Chunks of 4 KB, one after another.
        SmallChunks,
        // Content-Encoding gzip: one chunk of size `chunkSize` holding a gzip
        // stream that never ends, of zeros (a thousand to one) or of bytes
        // that do not compress.
        GzipZeros,
        GzipNoise,
    };

    ChunkedFlood(Body body, QByteArray chunkSize, qint64 most)
        : body_(body)
        , chunkSize_(std::move(chunkSize))
        , most_(most)
    {
        server_.start([this] { run(); });
    }

    ~ChunkedFlood()
    {
        server_.stop();
    }

    ChunkedFlood(const ChunkedFlood&) = delete;
    ChunkedFlood& operator=(const ChunkedFlood&) = delete;

    quint16 port() const { return server_.port(); }
    // Body bytes written so far, as they went on the wire (compressed ones
    // for GzipZeros).
    qint64 sent() const { return sent_; }
    int requests() const { return requests_; }
    // Whether the last answer stopped (client gone, or `most` written).
    bool over() const { return requests_ > 0 && !answering_; }

private:
    void run()
    {
        while (!server_.stopping()) {
            pollfd waiting{server_.listener(), POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const int connection = ::accept(server_.listener(), nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            answering_ = true;
            ++requests_;
            answer(connection);
            ::close(connection);
            answering_ = false;
        }
    }

    // Sends all of `bytes`; false once the client is gone or the test ends.
    bool write(int connection, const char* bytes, qint64 size)
    {
        while (size > 0) {
            if (server_.stopping()) {
                return false;
            }
            const ssize_t n = ::send(connection, bytes, size_t(size), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            bytes += n;
            size -= n;
        }
        return true;
    }

    bool writeBody(int connection, const QByteArray& bytes)
    {
        if (!write(connection, bytes.constData(), bytes.size())) {
            return false;
        }
        sent_ += bytes.size();
        return true;
    }

    void answer(int connection)
    {
        // A short time-out on sends, so that the end of the test stops it.
        timeval wait{0, 100 * 1000};
        ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            if (server_.stopping()) {
                return;
            }
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return;
            }
            if (n > 0) {
                request.append(buffer, n);
            }
        }
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n";
        if (body_ == Body::GzipZeros || body_ == Body::GzipNoise) {
            head += "Content-Encoding: gzip\r\n";
        }
        head += "Connection: close\r\n\r\n";
        if (!write(connection, head.constData(), head.size())) {
            return;
        }
        switch (body_) {
        case Body::OneChunk: {
            const qint64 announced = chunkSize_.toLongLong(nullptr, 16);
            const QByteArray line = chunkSize_ + "\r\n";
            if (!write(connection, line.constData(), line.size())) {
                return;
            }
            const QByteArray piece(64 * 1024, 'z');
            qint64 left = std::min(announced, most_);
            while (left > 0) {
                const QByteArray bytes = left < piece.size() ? piece.left(left) : piece;
                if (!writeBody(connection, bytes)) {
                    return;
                }
                left -= bytes.size();
            }
            if (announced <= most_) {
                write(connection, "\r\n0\r\n\r\n", 7);
            }
            return;
        }
        case Body::SmallChunks: {
            QByteArray chunks;
            for (int i = 0; i < 16; ++i) {
                chunks += "1000\r\n" + QByteArray(4096, 'z') + "\r\n";
            }
            while (sent_ < most_) {
                if (!writeBody(connection, chunks)) {
                    return;
                }
            }
            return;
        }
        case Body::GzipZeros:
        case Body::GzipNoise: {
            const QByteArray line = chunkSize_ + "\r\n";
            if (!write(connection, line.constData(), line.size())) {
                return;
            }
            // The stream's start, then one block after another, each flushed
            // to a byte boundary. A block of zeros reads the same wherever it
            // stands after zeros, so it is made once.
            const bool zeros = body_ == Body::GzipZeros;
            z_stream stream{};
            deflateInit2(&stream, zeros ? Z_BEST_COMPRESSION : Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 9,
                         Z_DEFAULT_STRATEGY);
            QByteArray input(zeros ? 1 << 20 : 1 << 16, '\0');
            quint32 noise = 12345;
            const auto block = [&] {
                if (!zeros) {
                    for (char& byte : input) {
                        noise = noise * 1103515245u + 12345u;
                        byte = char(noise >> 24);
                    }
                }
                QByteArray out(int(deflateBound(&stream, uLong(input.size()))) + 64, '\0');
                stream.next_in = reinterpret_cast<Bytef*>(input.data());
                stream.avail_in = uInt(input.size());
                stream.next_out = reinterpret_cast<Bytef*>(out.data());
                stream.avail_out = uInt(out.size());
                deflate(&stream, Z_SYNC_FLUSH);
                out.resize(out.size() - qsizetype(stream.avail_out));
                return out;
            };
            const QByteArray first = block();
            const QByteArray next = block();
            bool going = writeBody(connection, first);
            while (going && sent_ < most_) {
                going = writeBody(connection, zeros ? next : block());
            }
            deflateEnd(&stream);
            return;
        }
        }
    }

    Body body_;
    QByteArray chunkSize_;
    qint64 most_;
    std::atomic<bool> answering_{false};
    std::atomic<int> requests_{0};
    std::atomic<qint64> sent_{0};
    // Last, so that its thread stops before the members it reads go.
    LoopbackServerThread server_;
};

} // namespace testsupport
