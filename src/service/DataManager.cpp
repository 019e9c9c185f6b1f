#include "service/DataManager.h"

#include "model/Value.h"
#include "platform/ProgressHUD.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUdpSocket>

#include <mutex>

Q_LOGGING_CATEGORY(lcDataManager, "museum.datamanager")

namespace {

QString& settingsPathOverride()
{
    static QString path;
    return path;
}

void cleanArray(QJsonArray& array);

void cleanObject(QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end();) {
        const QJsonValue::Type type = it.value().type();
        if (type == QJsonValue::Null) {
            it = object.erase(it);
            continue;
        }
        if (type == QJsonValue::Object) {
            QJsonObject inner = it.value().toObject();
            cleanObject(inner);
            it.value() = inner;
        } else if (type == QJsonValue::Array) {
            QJsonArray inner = it.value().toArray();
            cleanArray(inner);
            it.value() = inner;
        }
        ++it;
    }
}

void cleanArray(QJsonArray& array)
{
    for (auto it = array.begin(); it != array.end(); ++it) {
        const QJsonValue::Type type = (*it).type();
        if (type == QJsonValue::Object) {
            QJsonObject inner = (*it).toObject();
            cleanObject(inner);
            *it = inner;
        } else if (type == QJsonValue::Array) {
            QJsonArray inner = (*it).toArray();
            cleanArray(inner);
            *it = inner;
        }
    }
}

// What the reply envelope says: its code and its text ("msg").
struct Envelope {
    int code = 0;
    bool hasText = false;
    QString text;
};

// Reads the envelope the way the original client did: a body that is not
// JSON gives code 0 and no text; a list, or a "code" that is neither a
// number nor text, is a reading failure: code -1 with its description.
Envelope readEnvelope(const QByteArray& body)
{
    Envelope envelope;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || (!doc.isObject() && !doc.isArray())) {
        return envelope;
    }
    try {
        if (doc.isArray()) {
            model::objectOf(doc.array()); // throws: a list is no envelope
        }
        const QJsonObject object = doc.object();
        const QJsonValue code = object.value(QStringLiteral("code"));
        if (code.isNull()) {
            throw model::ReadError("cannot read null as a number");
        }
        envelope.code = model::Value(code).intValue();
        const QJsonValue msg = object.value(QStringLiteral("msg"));
        if (!msg.isUndefined() && !msg.isNull()) {
            envelope.hasText = true;
            envelope.text = model::formatDescription(msg);
        }
    } catch (const std::exception& failure) {
        envelope.code = -1;
        envelope.hasText = true;
        envelope.text = QString::fromUtf8(failure.what());
    }
    return envelope;
}

// Membership of code + 14 (0 to 15) in a bit mask.
bool inCodeSet(int code, unsigned mask)
{
    const qint64 index = qint64(code) + 14;
    return index >= 0 && index <= 15 && (mask >> index) & 1u;
}

constexpr unsigned kSuccessCodes = 0x9801; // 1, -2, -3, -14
constexpr unsigned kMessageCodes = 0x2760; // -1, -4, -5, -6, -8, -9

QString textOrPlaceholder(const Envelope& envelope)
{
    return envelope.hasText ? envelope.text : QStringLiteral("(null)");
}

// A request whose reply envelope decides the outcome: a code `succeeded`
// accepts reaches the callback as success; any other shows
// `messageFor(envelope)` (when the request shows errors) and fails.
DataRequestPtr envelopeRequest(const QUrl& url, DataManager::RequestCallback callback, bool (*succeeded)(int code),
    QString (*messageFor)(const Envelope& envelope))
{
    return QVDataManager::requestWithURL(url, [callback, succeeded, messageFor](const DataRequestPtr& request, bool ok) {
        if (!ok) {
            if (callback) {
                callback(request, false);
            }
            return;
        }
        const Envelope envelope = readEnvelope(request->responseData());
        if (succeeded(envelope.code)) {
            if (callback) {
                callback(request, true);
            }
            return;
        }
        const QString message = messageFor(envelope);
        if (request->showError()) {
            DataManager::showMessage(message, request->errorDur());
        }
        if (callback) {
            callback(request, false);
        }
    });
}

} // namespace

QJsonObject JSONObjecNoNulltWithData(const QByteArray& data, int options, QString* error)
{
    (void)options; // containers are always copies here; the cleaning edits those
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) {
            *error = parseError.errorString();
        }
        return QJsonObject();
    }
    if (!doc.isObject()) {
        if (error) {
            *error = QStringLiteral("the reply's top level is not an object");
        }
        return QJsonObject();
    }
    QJsonObject object = doc.object();
    cleanObject(object);
    return object;
}

DataManager::DataManager() = default;
DataManager::~DataManager() = default;

DataManager& DataManager::shareDataManager()
{
    static std::mutex creation;
    static DataManager* shared = nullptr;
    std::lock_guard<std::mutex> guard(creation);
    if (!shared) {
        shared = new DataManager();
        shared->lastInMuseumDate_ = 0;
    }
    return *shared;
}

void DataManager::setUdpSocket(std::unique_ptr<QUdpSocket> socket) { udpSocket_ = std::move(socket); }

QString DataManager::settingsBundlePath()
{
    if (!settingsPathOverride().isEmpty()) {
        return settingsPathOverride();
    }
    return QDir(QStringLiteral(MUSEUM_RESOURCES_DIR)).filePath(QStringLiteral("settings"));
}

void DataManager::setSettingsBundlePath(const QString& path) { settingsPathOverride() = path; }

void DataManager::registerDefaultsFromSettingsBundle()
{
    const QString bundle = settingsBundlePath();
    if (!QFileInfo(bundle).isDir()) {
        qCWarning(lcDataManager) << "Could not find Settings.bundle";
        return;
    }
    QFile root(QDir(bundle).filePath(QStringLiteral("Root.json")));
    if (!root.open(QIODevice::ReadOnly)) {
        qCWarning(lcDataManager) << "Could not read the settings of" << bundle;
        return;
    }
    const QJsonArray specifiers =
        QJsonDocument::fromJson(root.readAll()).object().value(QStringLiteral("PreferenceSpecifiers")).toArray();
    QVariantMap defaults;
    for (const QJsonValue& entry : specifiers) {
        const QJsonObject specifier = entry.toObject();
        const QJsonValue key = specifier.value(QStringLiteral("Key"));
        const QJsonValue value = specifier.value(QStringLiteral("DefaultValue"));
        if (key.isString() && !value.isUndefined() && !value.isNull()) {
            defaults.insert(key.toString(), value.toVariant());
        }
    }
    platform::UserDefaults::standardUserDefaults().registerDefaults(defaults);
}

QString DataManager::settingForKey(const QString& key)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.containsKey(key)) {
        registerDefaultsFromSettingsBundle();
    }
    return defaults.stringForKey(key);
}

DataRequestPtr DataManager::requestWithURL(const QUrl& url, RequestCallback callback)
{
    return envelopeRequest(
        url, std::move(callback), [](int code) { return inCodeSet(code, kSuccessCodes); },
        [](const Envelope& envelope) {
            return inCodeSet(envelope.code, kMessageCodes)
                       ? envelope.text
                       : QStringLiteral("接口错误: code %1, %2").arg(envelope.code).arg(textOrPlaceholder(envelope));
        });
}

DataRequestPtr DataManager::requestBookWithURL(const QUrl& url, RequestCallback callback)
{
    return envelopeRequest(
        url, std::move(callback), [](int code) { return code == 1; },
        [](const Envelope& envelope) {
            return (envelope.code >= -6 && envelope.code <= -1) ? envelope.text : textOrPlaceholder(envelope);
        });
}

void DataManager::convertToJsonWithRequest(const DataRequestPtr& request, const JsonCallback& callback)
{
    if (!callback) {
        return;
    }
    const QByteArray body = request ? request->responseData() : QByteArray();
    if (body.isEmpty()) {
        callback(QJsonObject(), QString(), true);
        return;
    }
    QString error;
    const QJsonObject json = JSONObjecNoNulltWithData(body, JSONReadingMutableContainers, &error);
    callback(json, error, error.isNull());
}

void DataManager::convertToSuccessWithRequest(const DataRequestPtr& request, const SuccessCallback& callback)
{
    convertToJsonWithRequest(request, [request, callback](const QJsonObject& json, const QString&, bool ok) {
        if (!ok) {
            if (callback) {
                callback(false, false);
            }
            return;
        }
        bool success = false;
        try {
            success = model::value(json, QStringLiteral("code")).intValue() == 1;
        } catch (const std::exception& failure) {
            if (request && request->showError()) {
                showMessage(QString::fromUtf8(failure.what()), request->errorDur());
            }
            if (callback) {
                callback(false, false);
            }
            return;
        }
        if (callback) {
            callback(success, true);
        }
    });
}

void DataManager::showMessage(const QString& text, double dur)
{
    platform::Window* key = platform::Window::keyWindow();
    if (!key) {
        return;
    }
    auto window = key->sharedView();
    auto hud = platform::ProgressHUD::create(key);
    hud->setMode(platform::ProgressHUD::Text);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setDetailsText(text);
    if (window) {
        window->addSubview(hud);
    } else {
        key->addSubview(hud);
    }
    hud->show(true);
    hud->hide(true, dur);
}
