#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

// The latest published version of the guide, as the app-distribution
// service describes it. Its reply is a plain object, not the museum's
// envelope.
class VersionItem {
public:
    // Change log of the latest version.
    const QString& message() const { return message_; }
    void setMessage(const QString& t) { message_ = t; }
    const QString& versionShort() const { return versionShort_; }
    void setVersionShort(const QString& t) { versionShort_ = t; }
    // Where the update is offered; null when the service names none.
    const QString& updateURL() const { return updateURL_; }
    void setUpdateURL(const QString& t) { updateURL_ = t; }

    // Reads the top-level keys; throws model::ReadError for a member of the
    // wrong kind (a list or an object).
    static std::shared_ptr<VersionItem> readVersion(const QJsonObject& reply);

private:
    QString message_;
    QString versionShort_;
    QString updateURL_;
};
using VersionItemPtr = std::shared_ptr<VersionItem>;
