#pragma once

// The demo museum: an HTTP server on loopback that answers the guide's
// "museum/..." paths from the data files under tools/museum-server/data,
// keeps what the guide writes in memory, draws placeholder pictures, and can
// be told to misbehave so that the guide's error paths can be exercised.
//
// In-process use (tests):
//     museumserver::Options options;           // ephemeral loopback port
//     museumserver::MuseumServer server(options);
//     server.start();                           // runs on its own threads
//     QString base = server.baseUrl();          // "http://127.0.0.1:<port>/"
//     server.setFault("museum/bg/extinction", museumserver::Fault::withCode(-5, "维护中"));
//     server.stop();

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace museumserver {

struct Options {
    std::string bind = "127.0.0.1";
    int port = 0;              // 0: any free port
    int insidePort = -1;       // -1: no in-museum base; 0: any free port
    QString dataDir;           // empty: the installed data, else the sources' data/
    QString uploadDir;         // empty: a temporary folder removed on stop
    bool control = false;      // answer "/__control/..." (loopback clients only)
};

// A misbehaviour for one path. `path` in setFault() is the request path
// without the leading "/" and without the query ("museum/app/study"); a path
// ending in "*" matches every path that starts with the text before it.
struct Fault {
    enum class Mode { Code, Nulls, Malformed, Delay, Drop, Empty, Hold, Picture, Status, Redirect, NoFiles };
    Mode mode = Mode::Code;
    int code = 0;              // Code: the reply code to send; Status: the HTTP status
    QString msg;               // Code: the message to send
    int delayMs = 0;           // Delay: wait this long, then answer normally
    int times = 0;             // how many requests it applies to; 0: until cleared
    QByteArray body;           // Picture: the picture sent
    QByteArray contentType;    // Picture: its type
    QString location;          // Redirect: where to

    static Fault withCode(int code, const QString& msg = QString());
    static Fault nulls();      // every value inside "result" becomes null
    static Fault malformed();  // a body that is not JSON
    static Fault delay(int ms);
    static Fault drop();       // the connection closes before the answer is complete
    static Fault empty();      // code 1 and nothing listed: every list in "result" is empty
    // Does the work (a praise is counted), then keeps the answer until
    // releaseHeld() or stop(): an answer that is late for as long as a test
    // needs, with heldCount() telling when the work is done.
    static Fault hold();
    // Answers with a picture of a few hundred bytes whose header declares
    // `size`, as a hostile upload would: "jpeg" a whole 16 x 16 JPEG (its
    // decoder fills the rest with grey), "png" a header and the first two
    // rows. On "museum/upload*" every picture of the museum is one.
    static Fault picture(int width, int height, const QByteArray& format = "jpeg");
    // An HTTP error status (400 to 599) with a small HTML page, as a web
    // server's own error page: a picture taken away (404), a failing server.
    static Fault status(int status);
    // A 302 to `location`, as a server moved elsewhere would send.
    static Fault redirect(const QString& location);
    // The request's files are lost on the way in: the museum answers as it
    // answers a request without them, an upload with its own refusal
    // (code -1, 没有收到图片). What the guide sent is recorded as it was.
    static Fault noFiles();
};

// One request as the server saw it, for tests that check what the guide sent.
struct RecordedRequest {
    QString method;
    QString path;              // without the leading "/" and the query
    QMap<QString, QString> query;
    QMap<QString, QString> form;
    QStringList files;         // multipart field names that carried a file
    bool inside = false;       // arrived at the in-museum base
};

class MuseumStore;
class PictureMaker;

class MuseumServer {
public:
    explicit MuseumServer(Options options = Options());
    ~MuseumServer();
    MuseumServer(const MuseumServer&) = delete;
    MuseumServer& operator=(const MuseumServer&) = delete;

    // Loads the data and starts listening; false (with error()) when the
    // data cannot be read or a port cannot be bound.
    bool start();
    void stop();
    bool isRunning() const;
    QString error() const;

    int port() const;
    int insidePort() const;
    QString baseUrl() const;        // "http://127.0.0.1:<port>/"
    QString insideBaseUrl() const;  // empty without an in-museum base

    // Fault injection.
    void setFault(const QString& path, const Fault& fault);
    void clearFault(const QString& path);
    void clearFaults();
    // Answers kept by a hold fault, their work done.
    int heldCount() const;
    // Lets every kept answer go.
    void releaseHeld();

    // Requests seen so far (control paths excluded), oldest first.
    std::vector<RecordedRequest> requests() const;
    void clearRequests();

    // Back to the state of the data files (drops every write and upload).
    bool reset();

    QString uploadDir() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// The sources' data folder, which a demo museum run from the build tree falls
// back on. Defined in MuseumBuildTreeData.cpp, a member of the library of its
// own; the installed demo museum links NoBuildTree.cpp, whose definition
// (none) the linker takes instead, so the build machine's path is not in it.
QString buildTreeDataDir();

} // namespace museumserver
