#pragma once

// The demo museum's data and behaviour, independent of the HTTP library:
// MuseumServer turns each HTTP request into an ApiRequest and writes the
// ApiReply back. Everything here is guarded by one mutex, because the HTTP
// server answers on several threads.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace museumserver {

class PictureMaker;

struct ApiRequest {
    struct File {
        QString field;
        QString filename;
        QString contentType;
        QByteArray content;
    };
    QString method;                 // "GET", "HEAD" or "POST"
    QString path;                   // decoded, without the leading "/" and the query
    QMap<QString, QString> query;
    QMap<QString, QString> form;
    std::vector<File> files;
    QString host;                   // the Host header, for absolute addresses
    QString ifNoneMatch;
    QString ifModifiedSince;
};

struct ApiReply {
    int status = 200;
    bool isJson = true;             // `json` holds the reply; otherwise `body`
    QJsonObject json;
    QByteArray body;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
};

class MuseumStore {
public:
    MuseumStore();
    ~MuseumStore();

    // Reads every data file; false with a reason when one is missing or broken.
    bool load(const QString& dataDir, const QString& uploadDir, QString* error);
    ApiReply handle(const ApiRequest& request);

    // Envelope helpers, shared with the server's fault handling.
    static QJsonObject success(const QJsonValue& result, const QString& msg = QString());
    static QJsonObject failure(int code, const QString& msg);

    struct Data;

private:
    // The encyclopaedia page about `name`.
    ApiReply articlePage(const QString& name) const;
    // The museum's own web page, where the guide's web-site button leads:
    // opening hours and the areas of every floor, read from the data.
    QByteArray museumPage() const;
    // Pages that try the guide's browser: "long.html" (a long article with
    // wide tables and pictures), "huge.html" (about 50 MB), "loop.html" (a
    // script that never ends); empty for any other name.
    static QByteArray trialPage(const QString& name);
    std::mutex m_mutex;
    std::unique_ptr<Data> d;
    std::unique_ptr<PictureMaker> m_pictures;
};

} // namespace museumserver
