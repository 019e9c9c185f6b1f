/*
 * Serves the museum API from a MuseumStore over one or two cpp-httplib servers, each listening on
 * its own thread, plus a control path under /__control/ for loopback clients. Each GET or POST
 * becomes an ApiRequest; it is logged, looked up in the fault table, and then answered by the
 * store unless a fault replaces, delays, alters or holds the answer. The fault table, the request
 * log, the held-answer count and the stopping flag live in Impl behind one mutex shared by the
 * server threads and the owning thread. reset() needs a prior start(). stop(), which the
 * destructor also runs, wakes every delayed or held answer before it stops and joins the servers.
 */
#include "MuseumServer.h"

#include "MuseumStore.h"

#include <httplib.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace museumserver {

namespace {

// Installed, the data lies at a fixed place relative to the program; run from
// the build tree, it is the sources' data/ folder.
QString defaultDataDir()
{
    // The build-tree folder is the answer whenever the installed path cannot be worked out or
    // found.
    const QString fallback = buildTreeDataDir();
    // Without a QCoreApplication there is no application directory to resolve the installed path
    // against.
    if (!QCoreApplication::instance()) return fallback;
    const QString installed =
        QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(MUSEUM_SERVER_INSTALLED_DATA)));
    // The installed folder wins when it exists, and also when there is no build-tree folder at
    // all, even if it is missing.
    return fallback.isEmpty() || QFileInfo::exists(installed) ? installed : fallback;
}

} // namespace

// The client still gets HTTP 200: serve() wraps this code and message in the store's failure body.
Fault Fault::withCode(int code, const QString& msg)
{
    Fault fault;
    fault.mode = Mode::Code;
    fault.code = code;
    fault.msg = msg;
    return fault;
}

// This factory and the other mode-only ones set just the mode; serve() reads code, delayMs, body
// or location only for the modes that set them.
Fault Fault::nulls()
{
    Fault fault;
    fault.mode = Mode::Nulls;
    return fault;
}

Fault Fault::malformed()
{
    Fault fault;
    fault.mode = Mode::Malformed;
    return fault;
}

// The delay is not clamped here; pause() limits it to kMaxDelayMs when it sleeps.
Fault Fault::delay(int ms)
{
    Fault fault;
    fault.mode = Mode::Delay;
    fault.delayMs = ms;
    return fault;
}

Fault Fault::drop()
{
    Fault fault;
    fault.mode = Mode::Drop;
    return fault;
}

Fault Fault::empty()
{
    Fault fault;
    fault.mode = Mode::Empty;
    return fault;
}

Fault Fault::hold()
{
    Fault fault;
    fault.mode = Mode::Hold;
    return fault;
}

namespace {

// Writes the most significant byte first; for example, 0x01020304 gives the bytes 01 02 03 04.
QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

// A chunk is its data length, its type, its data, then the CRC-32 of type plus data. The CRC is
// computed bit by bit with the reflected polynomial and finally inverted, as PNG chunks require.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : type + data) {
        crc ^= quint8(byte);
        // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
        // XORed in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return bigEndian32(quint32(data.size())) + type + data + bigEndian32(~crc);
}

} // namespace

// The picture's header declares width by height, but the pixel data does not have to match it.
// Decoders trust the header, so the client believes it got an image of the requested size.
Fault Fault::picture(int width, int height, const QByteArray& format)
{
    Fault fault;
    fault.mode = Mode::Picture;
    if (format == "png") {
        // 8-bit RGBA; two transparent rows, each after its filter byte.
        const QByteArray header = bigEndian32(quint32(width)) + bigEndian32(quint32(height)) +
                                  QByteArray("\x08\x06\x00\x00\x00", 5);
        // There are always exactly two rows, each a filter byte and then four bytes per pixel,
        // whatever height the header declares. For a width of 3 that is 2 × (1 + 12) = 26 zero
        // bytes.
        const QByteArray rows(2 * (1 + 4 * qsizetype(std::max(width, 0))), '\0');
        fault.body = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
                     pngChunk("IDAT", qCompress(rows).mid(4)) + pngChunk("IEND", {});
        fault.contentType = "image/png";
        return fault;
    }
    // For JPEG, a real 16×16 image is encoded, and then its stored dimensions are patched.
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(QColor(40, 90, 60));
    QBuffer buffer(&fault.body);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPEG");
    // The first occurrence of this marker is used. If the encoder's output lacks it, the 16×16
    // JPEG is sent unpatched.
    const qsizetype frame = fault.body.indexOf(QByteArray("\xff\xc0", 2));
    if (frame >= 0) {
        // Height and then width are written as two big-endian bytes each, from five bytes after
        // the marker. Only the low 16 bits survive, which is why control() caps JPEG sizes at
        // 65535.
        fault.body[frame + 5] = char(height >> 8);
        fault.body[frame + 6] = char(height);
        fault.body[frame + 7] = char(width >> 8);
        fault.body[frame + 8] = char(width);
    }
    fault.contentType = "image/jpeg";
    return fault;
}

Fault Fault::status(int status)
{
    Fault fault;
    fault.mode = Mode::Status;
    fault.code = status;
    return fault;
}

Fault Fault::redirect(const QString& location)
{
    Fault fault;
    fault.mode = Mode::Redirect;
    fault.location = location;
    return fault;
}

Fault Fault::noFiles()
{
    Fault fault;
    fault.mode = Mode::NoFiles;
    return fault;
}

namespace {

// Bounds the request log; once it is full, the oldest entry is dropped for each new one.
constexpr size_t kMaxRecorded = 10000;
// This cap applies both when a delay fault is set over the control path and when pause() sleeps.
constexpr int kMaxDelayMs = 120000;

// '+' becomes a space before percent-decoding, so an encoded plus survives. For example, "a+b%2Bc"
// decodes to "a b+c".
QString decodeComponent(const std::string& text)
{
    QByteArray bytes = QByteArray::fromStdString(text);
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// Splits on '&'. Empty pairs are skipped, a pair without '=' gets a null value, and the first of
// any duplicate keys is kept. For example, "a=1&&b&a=2" gives a → "1" and b → null.
QMap<QString, QString> parsePairs(const std::string& text)
{
    QMap<QString, QString> values;
    size_t start = 0;
    // Using <= lets the part after a final '&' be visited. Empty text therefore yields one empty
    // pair that is skipped.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            const QString key = decodeComponent(pair.substr(0, eq));
            const QString value = eq == std::string::npos ? QString() : decodeComponent(pair.substr(eq + 1));
            if (!values.contains(key)) values.insert(key, value);
        }
        start = end + 1;
    }
    return values;
}

// Every value inside the payload becomes null; the containers stay, so the
// guide's null-free reading is what decides what it gets.
QJsonValue nulled(const QJsonValue& value)
{
    // Recurses through objects and arrays. For example, {"a":1,"b":[2,{"c":"x"}]} becomes
    // {"a":null,"b":[null,{"c":null}]}.
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it) out.insert(it.key(), nulled(it.value()));
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray()) out.append(nulled(item));
        return out;
    }
    return QJsonValue(QJsonValue::Null);
}

// A successful answer that lists nothing: a list becomes empty, and so does
// every list of an object (a page also counts no records).
QJsonValue emptied(const QJsonValue& value)
{
    // Only the object's direct arrays are emptied; nested objects keep their contents. For
    // example, {"list":[1,2],"total":2,"page":1} becomes {"list":[],"total":0,"page":1}.
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            if (it.value().isArray()) it.value() = QJsonArray();
        if (out.contains("total")) out["total"] = 0;
        return out;
    }
    // Any value that is not an object, whether an array or a scalar, is answered with an empty
    // array.
    return QJsonArray();
}

bool isLoopback(const std::string& address)
{
    // The "127." prefix test covers the whole IPv4 loopback block; an IPv4-mapped IPv6 address is
    // accepted only as ::ffff:127.0.0.1.
    return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1" ||
           address.rfind("127.", 0) == 0;
}

void writeJson(httplib::Response& res, int status, const QJsonObject& body)
{
    res.status = status;
    res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}

} // namespace

// Shared by the public MuseumServer methods and by the handlers that run on the server threads.
struct MuseumServer::Impl {
    Options options;
    MuseumStore store;
    // The outside server is always opened; the inside one only when Options asks for an inside
    // port. Requests are tagged with the server they came through.
    std::unique_ptr<httplib::Server> outside;
    std::unique_ptr<httplib::Server> inside;
    std::thread outsideThread;
    std::thread insideThread;
    int port = -1;
    int insidePort = -1;
    bool running = false;
    QString error;
    QString dataDir;
    QString uploadDir;
    // Set only when start() made a temporary upload folder itself; it is reset in stop().
    std::unique_ptr<QTemporaryDir> ownUploads;

    mutable std::mutex mutex;  // faults, log, stopping, held answers
    std::condition_variable stopSignal; // also a release of held answers
    bool stopping = false;
    // Counts the answers now waiting in holdAnswer(), as reported by heldCount().
    int held = 0;
    // A generation number: each releaseHeld() bumps it, and a held answer waits for it to change
    // from the value it saw on entry.
    quint64 releases = 0;
    QMap<QString, Fault> faults;
    std::vector<RecordedRequest> log;

    // Keys are tried in QMap order, which is sorted, so the first matching key in that order wins.
    // A key ending in '*' matches by prefix and any other key matches exactly. Paths have no
    // leading slash.
    bool takeFault(const QString& path, Fault* out)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = faults.begin(); it != faults.end(); ++it) {
            const QString& key = it.key();
            const bool hit = key.endsWith('*') ? path.startsWith(key.left(key.size() - 1)) : path == key;
            if (!hit) continue;
            *out = it.value();
            // A times of 0 means the fault never expires. A positive count is spent one hit at a
            // time, and the fault is removed on its last use; for example, times = 2 serves two
            // requests and is then gone.
            if (it.value().times > 0 && --it.value().times == 0) faults.erase(it);
            return true;
        }
        return false;
    }

    void record(const RecordedRequest& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Erasing from the front keeps the log in arrival order at the cost of shifting the whole
        // vector.
        if (log.size() >= kMaxRecorded) log.erase(log.begin());
        log.push_back(entry);
    }

    // Sleeps unless the server is being stopped.
    void pause(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate ends the wait early once stopping is set; stop() notifies stopSignal so
        // pending delays do not hold up shutdown.
        stopSignal.wait_for(lock, std::chrono::milliseconds(std::min(ms, kMaxDelayMs)), [this] { return stopping; });
    }

    // Keeps the finished answer until the next release or the stop.
    void holdAnswer()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Only a release that comes after this answer starts waiting can free it; an answer held
        // later waits for the next release.
        const quint64 release = releases;
        ++held;
        // Runs after serve() has filled in the response, so the client gets the finished answer
        // only when the handler returns.
        stopSignal.wait(lock, [&] { return stopping || releases != release; });
        --held;
    }

    void serve(const httplib::Request& req, httplib::Response& res, bool insideBase);
    void control(const httplib::Request& req, httplib::Response& res);
    void configure(httplib::Server& server, bool insideBase);
};

void MuseumServer::Impl::configure(httplib::Server& server, bool insideBase)
{
    // The library's default adds SO_REUSEPORT, which would let a second
    // server share the port unnoticed; a taken port must fail to bind.
    //
    // Every connection carries one answer and closes after it (below), and
    // the connections taken on it inherit the cork: an answer's last bytes
    // leave together with the close. A dropped answer's headers and its close
    // therefore arrive as one; sent apart, a client that read the headers
    // before it learnt of the close could take the answer as complete (Qt's
    // HTTP client then ends the reply without an error and sends the request
    // once more in the background, so a test saw it twice).
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        setsockopt(sock, IPPROTO_TCP, TCP_CORK, &yes, sizeof(yes));
    });
    // Request bodies over 16 MiB are rejected by the library.
    server.set_payload_max_length(16 * 1024 * 1024);
    // One request per connection: an idle keep-alive connection would hold
    // stop() until its timeout, and tests stop a server after every case.
    server.set_keep_alive_max_count(1);
    auto handler = [this, insideBase](const httplib::Request& req, httplib::Response& res) { serve(req, res, insideBase); };
    // Every GET and POST path goes to serve(); serve() then splits control paths from API paths.
    server.Get(".*", handler);
    server.Post(".*", handler);
    auto refuse = [](const httplib::Request&, httplib::Response& res) {
        QJsonObject body;
        body["code"] = 0;
        body["msg"] = QStringLiteral("method not allowed");
        writeJson(res, 405, body);
    };
    server.Put(".*", refuse);
    server.Delete(".*", refuse);
    server.Patch(".*", refuse);
    server.Options(".*", refuse);
    // Fills in a JSON body only when the library left none, so answers that already carry content
    // are left as they are.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        QJsonObject body;
        body["code"] = 0;
        body["msg"] = res.status == 404 ? QStringLiteral("not found") : QStringLiteral("bad request");
        writeJson(res, res.status, body);
    });
    // An exception thrown in a handler becomes a JSON 500 instead of a dropped connection.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        QJsonObject body;
        body["code"] = 0;
        body["msg"] = QStringLiteral("internal error");
        writeJson(res, 500, body);
    });
}

void MuseumServer::Impl::serve(const httplib::Request& req, httplib::Response& res, bool insideBase)
{
    if (req.version != "HTTP/1.1" && req.version != "HTTP/1.0") {
        writeJson(res, 400, MuseumStore::failure(0, QStringLiteral("unsupported protocol version")));
        return;
    }
    // Control requests skip logging and fault lookup, so they never appear in the request log.
    if (req.path.rfind("/__control/", 0) == 0) {
        control(req, res);
        return;
    }
    ApiRequest request;
    request.method = QString::fromStdString(req.method);
    request.path = QString::fromUtf8(QByteArray::fromStdString(req.path));
    // Without the leading slash, fault keys and logged paths look like "api/list", not
    // "/api/list".
    if (request.path.startsWith('/')) request.path.remove(0, 1);
    const size_t mark = req.target.find('?');
    if (mark != std::string::npos) request.query = parsePairs(req.target.substr(mark + 1));
    const std::string type = req.get_header_value("Content-Type");
    // A urlencoded body is parsed only when the Content-Type starts with that type, so a charset
    // parameter after it is accepted.
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0) request.form = parsePairs(req.body);
    for (const auto& [field, part] : req.files) {
        // A multipart part without a file name counts as a form field, and a later part with the
        // same name replaces an earlier one. Parts with file names become uploads.
        if (part.filename.empty()) {
            request.form.insert(QString::fromStdString(field), QString::fromUtf8(QByteArray::fromStdString(part.content)));
        } else {
            request.files.push_back({QString::fromStdString(field), QString::fromStdString(part.filename),
                                     QString::fromStdString(part.content_type), QByteArray::fromStdString(part.content)});
        }
    }
    request.host = QString::fromStdString(req.get_header_value("Host"));
    request.ifNoneMatch = QString::fromStdString(req.get_header_value("If-None-Match"));
    request.ifModifiedSince = QString::fromStdString(req.get_header_value("If-Modified-Since"));

    RecordedRequest entry;
    entry.method = request.method;
    entry.path = request.path;
    entry.query = request.query;
    entry.form = request.form;
    for (const auto& file : request.files) entry.files.append(file.field);
    entry.inside = insideBase;
    // Logging happens before the fault lookup, so faulted, dropped and held requests are recorded
    // too.
    record(entry);

    Fault fault;
    const bool faulty = takeFault(request.path, &fault);
    // A delay only postpones the answer; the request then carries on to the store like any other.
    if (faulty && fault.mode == Fault::Mode::Delay) pause(fault.delayMs);
    if (faulty && fault.mode == Fault::Mode::Code) {
        writeJson(res, 200, MuseumStore::failure(fault.code, fault.msg));
        return;
    }
    if (faulty && fault.mode == Fault::Mode::Malformed) {
        res.status = 200;
        // The body is JSON cut off part-way through the result array, so it cannot be parsed.
        res.set_content("{\"code\":1,\"msg\":\"\",\"result\":[{\"id\":", "application/json; charset=utf-8");
        return;
    }
    if (faulty && fault.mode == Fault::Mode::Picture) {
        res.status = 200;
        res.set_content(fault.body.toStdString(), fault.contentType.toStdString());
        return;
    }
    if (faulty && fault.mode == Fault::Mode::Status) {
        res.status = fault.code;
        // The status code comes with an HTML page, not JSON.
        res.set_content("<html><body><h1>" + std::to_string(fault.code) + "</h1></body></html>", "text/html");
        return;
    }
    if (faulty && fault.mode == Fault::Mode::Redirect) {
        res.status = 302;
        res.set_header("Location", fault.location.toStdString());
        return;
    }
    if (faulty && fault.mode == Fault::Mode::Drop) {
        // Headers promise a body that never comes: the client sees the
        // connection close in the middle of the answer.
        res.status = 200;
        res.set_content_provider(
            64, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }

    // The store sees the request as if it had carried no file parts. Form fields and the request
    // log are kept.
    if (faulty && fault.mode == Fault::Mode::NoFiles) request.files.clear();
    ApiReply reply = store.handle(request);
    // The whole JSON answer is replaced: any keys besides code, msg and result are dropped.
    // Non-JSON answers are left as they are.
    if (faulty && fault.mode == Fault::Mode::Empty && reply.isJson) {
        QJsonObject body;
        body["code"] = 1;
        body["msg"] = QString();
        body["result"] = emptied(reply.json.value("result"));
        reply.json = body;
    }
    if (faulty && fault.mode == Fault::Mode::Nulls && reply.isJson) {
        if (reply.json.contains("result")) {
            // With no result key, every key except code is nulled, so the outcome code still reads
            // correctly.
            reply.json["result"] = nulled(reply.json.value("result"));
        } else {
            for (auto it = reply.json.begin(); it != reply.json.end(); ++it)
                if (it.key() != QLatin1String("code")) it.value() = nulled(it.value());
        }
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name.toStdString(), value.toStdString());
    if (reply.isJson) {
        res.set_content(QJsonDocument(reply.json).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
    } else if (reply.status == 200) {
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    }
    // Holding is the last step, after status, headers and body are all set.
    if (faulty && fault.mode == Fault::Mode::Hold) holdAnswer();
}

void MuseumServer::Impl::control(const httplib::Request& req, httplib::Response& res)
{
    // With control disabled, the path answers 404 just like any unknown path.
    if (!options.control) {
        QJsonObject body;
        body["code"] = 0;
        body["msg"] = QStringLiteral("not found");
        writeJson(res, 404, body);
        return;
    }
    if (!isLoopback(req.remote_addr)) {
        writeJson(res, 403, MuseumStore::failure(0, QStringLiteral("control is for loopback clients only")));
        return;
    }
    QMap<QString, QString> values;
    const size_t mark = req.target.find('?');
    // Query values are read first, and form values then replace any with the same key. For
    // example, ?mode=code with the body mode=delay sets a delay.
    if (mark != std::string::npos) values = parsePairs(req.target.substr(mark + 1));
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        const QMap<QString, QString> form = parsePairs(req.body);
        for (auto it = form.begin(); it != form.end(); ++it) values.insert(it.key(), it.value());
    }
    const std::string what = req.path.substr(std::string("/__control/").size());
    // The mode is checked before the path, so a request with a bad mode and no path reports the
    // mode.
    if (what == "fault" && req.method == "POST") {
        const QString path = values.value("path");
        const QString mode = values.value("mode");
        Fault fault;
        // A missing or non-numeric code becomes 0 through toInt().
        if (mode == "code") fault = Fault::withCode(values.value("code").toInt(), values.value("msg"));
        else if (mode == "nulls") fault = Fault::nulls();
        else if (mode == "malformed") fault = Fault::malformed();
        else if (mode == "delay") fault = Fault::delay(std::clamp(values.value("delay").toInt(), 0, kMaxDelayMs));
        else if (mode == "drop") fault = Fault::drop();
        else if (mode == "empty") fault = Fault::empty();
        else if (mode == "picture") {
            const int width = values.value("width").toInt(), height = values.value("height").toInt();
            const QString format = values.value("format", QStringLiteral("jpeg"));
            // A non-numeric width or height reads as 0 and is rejected. JPEG sizes are capped at
            // 65535 because they are patched into two bytes each; the PNG width cap bounds the
            // size of the row buffer.
            if (width < 1 || height < 1 || (format != "jpeg" && format != "png") ||
                (format == "jpeg" && (width > 65535 || height > 65535)) || (format == "png" && width > 1000000)) {
                writeJson(res, 400, MuseumStore::failure(-1, QStringLiteral("picture: width and height (JPEG at most 65535; PNG at most 1000000 wide), format jpeg or png")));
                return;
            }
            fault = Fault::picture(width, height, format.toLatin1());
        } else if (mode == "status") {
            const int status = values.value("code").toInt();
            if (status < 400 || status > 599) {
                writeJson(res, 400, MuseumStore::failure(-1, QStringLiteral("status: code from 400 to 599")));
                return;
            }
            fault = Fault::status(status);
        } else if (mode == "redirect") {
            const QString location = values.value("location");
            // The location goes into a response header as it stands, so it must be non-empty and a
            // single line.
            if (location.isEmpty() || location.contains(QLatin1Char('\r')) || location.contains(QLatin1Char('\n'))) {
                writeJson(res, 400, MuseumStore::failure(-1, QStringLiteral("redirect: a location of one line")));
                return;
            }
            fault = Fault::redirect(location);
        } else if (mode == "nofiles") {
            fault = Fault::noFiles();
        } else {
            writeJson(res, 400, MuseumStore::failure(-1, QStringLiteral("mode: code, nulls, malformed, delay, drop, empty, picture, status, redirect or nofiles")));
            return;
        }
        if (path.isEmpty()) {
            writeJson(res, 400, MuseumStore::failure(-1, QStringLiteral("path is missing")));
            return;
        }
        // Missing or negative times become 0, meaning the fault never expires. Setting a fault for
        // a path that already has one replaces the old fault.
        fault.times = std::max(0, values.value("times").toInt());
        std::lock_guard<std::mutex> lock(mutex);
        faults.insert(path, fault);
        writeJson(res, 200, MuseumStore::success(QJsonValue::Undefined));
        return;
    }
    if (what == "clear" && req.method == "POST") {
        std::lock_guard<std::mutex> lock(mutex);
        // Removes only an exact key; with no path given, every fault goes.
        if (values.contains("path")) faults.remove(values.value("path"));
        else faults.clear();
        writeJson(res, 200, MuseumStore::success(QJsonValue::Undefined));
        return;
    }
    if (what == "reset" && req.method == "POST") {
        QString reason;
        // Reloads the store from the same folders but, unlike MuseumServer::reset(), deletes no
        // uploaded files.
        const bool ok = store.load(dataDir, uploadDir, &reason);
        writeJson(res, ok ? 200 : 500, ok ? MuseumStore::success(QJsonValue::Undefined) : MuseumStore::failure(0, reason));
        return;
    }
    if (what == "requests" && req.method == "GET") {
        QJsonArray list;
        // The lock is held while the list is built, so no handler can record a request during the
        // copy.
        std::lock_guard<std::mutex> lock(mutex);
        for (const RecordedRequest& entry : log) {
            QJsonObject o;
            o["method"] = entry.method;
            o["path"] = entry.path;
            QJsonObject query, form;
            for (auto it = entry.query.begin(); it != entry.query.end(); ++it) query[it.key()] = it.value();
            for (auto it = entry.form.begin(); it != entry.form.end(); ++it) form[it.key()] = it.value();
            o["query"] = query;
            o["form"] = form;
            o["files"] = QJsonArray::fromStringList(entry.files);
            o["inside"] = entry.inside;
            list.append(o);
        }
        writeJson(res, 200, MuseumStore::success(list));
        return;
    }
    writeJson(res, 404, MuseumStore::failure(0, QStringLiteral("unknown control path")));
}

// ---------------------------------------------------------------------------

MuseumServer::MuseumServer(Options options) : d(std::make_unique<Impl>())
{
    d->options = std::move(options);
}

MuseumServer::~MuseumServer() { stop(); }

bool MuseumServer::start()
{
    // Calling start() again while the server runs changes nothing and reports success.
    if (d->running) return true;
    d->error.clear();
    d->dataDir = d->options.dataDir.isEmpty() ? defaultDataDir() : d->options.dataDir;
    if (d->options.uploadDir.isEmpty()) {
        // The XXXXXX is replaced by QTemporaryDir with a unique suffix; the folder is removed when
        // ownUploads is reset in stop().
        d->ownUploads = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/museum-server-uploads-XXXXXX"));
        if (!d->ownUploads->isValid()) {
            d->error = QStringLiteral("cannot make an upload folder");
            return false;
        }
        d->uploadDir = d->ownUploads->path();
    } else {
        d->uploadDir = d->options.uploadDir;
    }
    if (!d->store.load(d->dataDir, d->uploadDir, &d->error)) return false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Clears the flag left by a previous stop(), so a restarted server's delays and holds wait
        // again.
        d->stopping = false;
    }

    auto open = [this](std::unique_ptr<httplib::Server>& server, int wanted, bool insideBase, int* bound) {
        server = std::make_unique<httplib::Server>();
        d->configure(*server, insideBase);
        // Port 0 asks the library for any free port; the port it picked is stored in *bound.
        if (wanted == 0) {
            *bound = server->bind_to_any_port(d->options.bind);
        } else {
            *bound = server->bind_to_port(d->options.bind, wanted) ? wanted : -1;
        }
        // A bound port of 0 or less means failure; the server is discarded and the error message
        // names the port that was asked for.
        if (*bound <= 0) {
            d->error = QStringLiteral("cannot listen on %1:%2").arg(QString::fromStdString(d->options.bind)).arg(wanted);
            server.reset();
            return false;
        }
        return true;
    };
    if (!open(d->outside, d->options.port, false, &d->port)) return false;
    // A negative insidePort means no inside server. If the inside server fails to open, the
    // outside one is torn down too, so nothing is left half-started.
    if (d->options.insidePort >= 0 && !open(d->inside, d->options.insidePort, true, &d->insidePort)) {
        d->outside.reset();
        return false;
    }
    d->outsideThread = std::thread([server = d->outside.get()] { server->listen_after_bind(); });
    if (d->inside) d->insideThread = std::thread([server = d->inside.get()] { server->listen_after_bind(); });
    // The library ignores a stop() that comes before its accept loop runs
    // (the loop would then never end), so start() returns only once both
    // loops are up. Connections made meanwhile wait in the backlog.
    for (httplib::Server* server : {d->outside.get(), d->inside.get()}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every 200 µs for up to ten seconds per server. If a loop is still not up by then,
        // start() reports success all the same.
        while (server && !server->is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    d->running = true;
    return true;
}

void MuseumServer::stop()
{
    if (!d->running) return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // The flag is set under the mutex before notifying, so a delayed or held handler cannot
        // miss the wake-up.
        d->stopping = true;
    }
    // Waking delayed and held answers first lets their handler threads finish, which the servers'
    // stop() and the joins below wait on.
    d->stopSignal.notify_all();
    if (d->outside) d->outside->stop();
    if (d->inside) d->inside->stop();
    if (d->outsideThread.joinable()) d->outsideThread.join();
    if (d->insideThread.joinable()) d->insideThread.join();
    d->outside.reset();
    d->inside.reset();
    // Deletes the temporary upload folder if start() made one. dataDir and uploadDir keep their
    // values.
    d->ownUploads.reset();
    d->running = false;
}

int MuseumServer::heldCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->held;
}

void MuseumServer::releaseHeld()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Bumping the generation frees every answer that is waiting now; answers held afterwards
        // stay until the next release.
        ++d->releases;
    }
    d->stopSignal.notify_all();
}

bool MuseumServer::isRunning() const { return d->running; }
QString MuseumServer::error() const { return d->error; }
int MuseumServer::port() const { return d->port; }
// Returns -1 while there is no inside server, whatever value was asked for in the options.
int MuseumServer::insidePort() const { return d->inside ? d->insidePort : -1; }

QString MuseumServer::baseUrl() const
{
    // Uses the bind address as the host; before a successful start() the port here is -1.
    return QStringLiteral("http://%1:%2/").arg(QString::fromStdString(d->options.bind)).arg(d->port);
}

QString MuseumServer::insideBaseUrl() const
{
    if (!d->inside) return QString();
    return QStringLiteral("http://%1:%2/").arg(QString::fromStdString(d->options.bind)).arg(d->insidePort);
}

// Follows the same rules as a fault set over the control path: a key ending in '*' matches by
// prefix, and an existing fault for the same key is replaced.
void MuseumServer::setFault(const QString& path, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.insert(path, fault);
}

void MuseumServer::clearFault(const QString& path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.remove(path);
}

void MuseumServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.clear();
}

std::vector<RecordedRequest> MuseumServer::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Returns a copy taken under the lock, so later requests do not change what the caller holds.
    return d->log;
}

void MuseumServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
}

bool MuseumServer::reset()
{
    // Before start() there are no folders yet (an empty name would be the
    // working directory), and a folder given with --uploads may hold other
    // files: only the names the server gave its uploads go.
    if (d->dataDir.isEmpty() || d->uploadDir.isEmpty()) {
        d->error = QStringLiteral("the server has not been started");
        return false;
    }
    // Only file names of 36 lowercase hex digits and dashes with a .jpg, .png or .gif extension
    // are deleted; "photo.png", for example, stays.
    static const QRegularExpression ownName(QStringLiteral("^[0-9a-f-]{36}\\.(jpg|png|gif)$"));
    QDir uploads(d->uploadDir);
    for (const QString& name : uploads.entryList(QDir::Files))
        if (ownName.match(name).hasMatch()) uploads.remove(name);
    // The store is reloaded after the files go, so it does not list uploads that no longer exist.
    // A failed load sets error().
    return d->store.load(d->dataDir, d->uploadDir, &d->error);
}

QString MuseumServer::uploadDir() const { return d->uploadDir; }

} // namespace museumserver
