#pragma once

#include <QByteArray>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class Transfer;

// Finds the pixel size of a remote picture from the first bytes of its
// header, so that a layout can be made before the pictures arrive.
class RemoteImageSize : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QUrl& url, const QSizeF& size)>;

    // What a look at the bytes held so far tells.
    enum class Header {
        NeedMore,   // not enough bytes yet (or the type is still open)
        Found,      // the size is known
        Unreadable, // the header walk cannot go on; only the whole picture can tell
    };

    // Examines `bytes` from the start. `type` is the picture type once known
    // ("PNG", "BMP", "JPG" or "GIF") and is decided at most once; keep it
    // between calls. Every field is read only when it lies inside `bytes`.
    static Header examine(const QByteArray& bytes, QString& type, QSizeF* size);

    // Probes the picture at `url`; `completion` gets the size once, or a zero
    // size when neither the header nor the whole picture tells it, and for a
    // size no picture is decoded at (over the limit, or out of proportion:
    // platform/Image.h). A file address is read at once. Network probes run
    // on the main thread and end themselves; no pixel is decoded.
    static void requestSizeFor(const QUrl& url, Completion completion);

    // Probes still running (for tests).
    static int runningCount();

private:
    RemoteImageSize(const QUrl& url, Completion completion);
    ~RemoteImageSize() override;
    void start();
    void onResponse();
    void onData(const QByteArray& bytes);
    void onFinished();
    void end();
    void report(const QSizeF& size);

    QUrl url_;
    Completion completion_;
    QByteArray data_;
    QString type_;
    bool headerUnreadable_ = false;
    std::unique_ptr<Transfer> transfer_;
};
