#pragma once

// Bodies compressed in transit (Content-Encoding: gzip), made with zlib as a
// server makes them: a small one that expands to its content, and a bomb of a
// few hundred KB that expands to hundreds of MB of zeros.
#include "TestHttpServer.h"

#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <functional>

namespace testsupport {

// `size` bytes from `piece(offset, bytes)`, gzip-compressed as they are made,
// so the expanded body is never held.
inline QByteArray gzipOf(qint64 size, const std::function<QByteArray(qint64, qint64)>& piece)
{
    z_stream stream{};
    // 16 + the window's bits: a gzip wrapper, not zlib's.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    char buffer[64 * 1024];
    qint64 offset = 0;
    bool last = false;
    while (!last) {
        const qint64 bytes = std::min<qint64>(qint64(1) << 20, size - offset);
        QByteArray in = piece(offset, bytes);
        offset += bytes;
        last = offset >= size;
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = uInt(in.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

inline QByteArray gzipOf(const QByteArray& content)
{
    return gzipOf(content.size(), [&](qint64 offset, qint64 bytes) { return content.mid(offset, bytes); });
}

// 256 MB of zeros in about 250 KB: made once per process.
inline const QByteArray& gzipBomb()
{
    static const QByteArray bomb =
        gzipOf(qint64(256) << 20, [](qint64, qint64 bytes) { return QByteArray(bytes, '\0'); });
    return bomb;
}

// A reply whose body comes compressed as `compressed`, with its true length.
inline TestHttpServer::Reply gzipReply(const QByteArray& compressed, int status = 200)
{
    TestHttpServer::Reply reply;
    reply.status = status;
    reply.body = compressed;
    reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return reply;
}

} // namespace testsupport
