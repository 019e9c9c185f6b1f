#include "service/DataManager.h"

#include "model/Value.h"
#include "platform/PlainFile.h"
#include "platform/ProgramFiles.h"
#include "platform/ProgressHUD.h"
#include "platform/UserDefaults.h"
#include "platform/WebURL.h"
#include "platform/Window.h"
#include "service/NullFreeJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QUdpSocket>

#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcDataManager, "museum.datamanager", QtWarningMsg)
// What the keeper's settings file holds that the guide cannot take.
Q_LOGGING_CATEGORY(lcSettingsFile, "museum.settings", QtWarningMsg)

namespace {

QString& settingsPathOverride()
{
    static QString path;
    return path;
}

// What the reply envelope says: its code and its text ("msg").
struct Envelope {
    int code = 0;
    bool hasText = false;
    QString text;
};

// Reads the envelope as the museum server writes it: a body that is not
// JSON gives code 0 and no text; a list, or a "code" that is neither a
// number nor text, is a reading failure: code -1 with its description.
Envelope readEnvelope(const nullfree::Reading& reading)
{
    Envelope envelope;
    if (reading.kind != nullfree::Reading::Kind::Object && reading.kind != nullfree::Reading::Kind::List) {
        return envelope;
    }
    try {
        if (reading.kind == nullfree::Reading::Kind::List) {
            model::objectOf(QJsonArray()); // throws: a list is no envelope
        }
        if (reading.topLevelNulls.contains(QStringLiteral("code"))) {
            throw model::ReadError("cannot read null as a number");
        }
        envelope.code = model::Value(reading.object.value(QStringLiteral("code"))).intValue();
        // A null "msg" was dropped with the other nulls: no text either way.
        const QJsonValue msg = reading.object.value(QStringLiteral("msg"));
        if (!msg.isUndefined()) {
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
    DataRequestPtr request =
        QVDataManager::requestWithURL(url, [callback, succeeded, messageFor](const DataRequestPtr& request, bool ok) {
            if (!ok) {
                if (callback) {
                    callback(request, false);
                }
                return;
            }
            const Envelope envelope = readEnvelope(request->nullFreeJson());
            if (succeeded(envelope.code)) {
                if (callback) {
                    callback(request, true);
                }
                return;
            }
            // An error page of a proxy or a failing server: its address and
            // status on the console, seen by the visitor or not.
            if (request->responseStatusCode() >= 400) {
                request->sayRefusedAnswer();
            }
            const QString message = messageFor(envelope);
            if (request->showError()) {
                DataManager::showMessage(message, request->errorDur());
            }
            if (callback) {
                callback(request, false);
            }
        });
    request->setStoredAnswerIsJson(true);
    return request;
}

} // namespace

namespace {

// The reading's verdict as the null-free reader gives it: the object, or an
// empty one with the reason.
QJsonObject nullFreeObject(const nullfree::Reading& reading, QString* error)
{
    switch (reading.kind) {
    case nullfree::Reading::Kind::Object:
        return reading.object;
    case nullfree::Reading::Kind::NotJson:
        if (error) {
            *error = reading.parseError;
        }
        return QJsonObject();
    case nullfree::Reading::Kind::List:
    case nullfree::Reading::Kind::Other:
        break;
    }
    if (error) {
        *error = QStringLiteral("the reply's top level is not an object");
    }
    return QJsonObject();
}

} // namespace

QJsonObject JSONObjecNoNulltWithData(const QByteArray& data, int options, QString* error)
{
    (void)options; // the containers are the reader's own; the nulls never reach them
    return nullFreeObject(nullfree::read(data), error);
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

namespace {

// Paths are appended to the address as they are: without the final "/" a
// typed "http://host:8080" would ask "http://host:8080museum/...".
QString withFinalSlash(const QString& address)
{
    return address.isEmpty() || address.endsWith(QLatin1Char('/')) ? address : address + QLatin1Char('/');
}

} // namespace

void DataManager::setWanAddress(const QString& address) { wanAddress_ = withFinalSlash(address); }

void DataManager::setServerAddress(const QString& address) { serverAddress_ = withFinalSlash(address); }

void DataManager::setUdpSocket(std::unique_ptr<QUdpSocket> socket) { udpSocket_ = std::move(socket); }

QString DataManager::settingsBundlePath()
{
    if (!settingsPathOverride().isEmpty()) {
        return settingsPathOverride();
    }
    return QDir(platform::programFiles::resourcesDir()).filePath(QStringLiteral("settings"));
}

void DataManager::setSettingsBundlePath(const QString& path) { settingsPathOverride() = path; }

namespace {

// What the settings bundle says of its settings: their "DefaultValue"s by
// "Key", and the keys marked "IsSecure" (never printed).
struct SettingsBundle {
    QVariantMap defaults;
    QSet<QString> secrets;
};

// Nothing (and a warning) when the bundle cannot be read.
SettingsBundle readSettingsBundle()
{
    const QString bundle = DataManager::settingsBundlePath();
    if (!QFileInfo(bundle).isDir()) {
        qCWarning(lcDataManager) << "Could not find Settings.bundle";
        return {};
    }
    QFile root(QDir(bundle).filePath(QStringLiteral("Root.json")));
    if (!root.open(QIODevice::ReadOnly)) {
        qCWarning(lcDataManager) << "Could not read the settings of" << bundle;
        return {};
    }
    const QJsonArray specifiers =
        QJsonDocument::fromJson(root.readAll()).object().value(QStringLiteral("PreferenceSpecifiers")).toArray();
    SettingsBundle settings;
    for (const QJsonValue& entry : specifiers) {
        const QJsonObject specifier = entry.toObject();
        const QJsonValue key = specifier.value(QStringLiteral("Key"));
        const QJsonValue value = specifier.value(QStringLiteral("DefaultValue"));
        if (key.isString() && !value.isUndefined() && !value.isNull()) {
            settings.defaults.insert(key.toString(), value.toVariant());
            if (specifier.value(QStringLiteral("IsSecure")).toBool())
                settings.secrets.insert(key.toString());
        }
    }
    return settings;
}

QVariantMap settingsBundleDefaults() { return readSettingsBundle().defaults; }

// A value of the settings file as the kind of the setting's default, or an
// invalid QVariant when it is not one.
QVariant settingOfKind(const QString& text, const QVariant& defaultValue)
{
    switch (defaultValue.typeId()) {
    case QMetaType::Bool: {
        const QString word = text.toLower();
        if (word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("on") ||
            word == QLatin1String("1"))
            return true;
        if (word == QLatin1String("false") || word == QLatin1String("no") || word == QLatin1String("off") ||
            word == QLatin1String("0"))
            return false;
        return {};
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: {
        bool ok = false;
        const double number = QLocale::c().toDouble(text, &ok);
        if (!ok || !std::isfinite(number))
            return {};
        if (number == std::trunc(number) && std::abs(number) < 9e15)
            return qint64(number);
        return number;
    }
    default:
        return text;
    }
}

QString kindName(const QVariant& defaultValue)
{
    switch (defaultValue.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("true or false");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QStringLiteral("a number");
    default:
        return QStringLiteral("text");
    }
}

// The settings file is a page of text a keeper writes: anything larger is
// not one (a log or a disk image named by mistake), and is not read.
constexpr qint64 kSettingsFileBound = 1024 * 1024;

// Text said on the console as it would print: a control character (a line
// break, an escape) is shown as a replacement mark, so that what comes
// from a file or a name is one console line and changes no terminal.
QString printable(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

// Text of the file said back on the console: at most a readable stretch of
// it, with its length when it was cut.
QString shownFromFile(const QString& text)
{
    constexpr qsizetype kMost = 48;
    if (text.size() <= kMost)
        return printable(text);
    // A pair of surrogates is one character, kept whole.
    const qsizetype cut = text.at(kMost - 1).isHighSurrogate() ? kMost - 1 : kMost;
    return printable(text.left(cut)) + QStringLiteral("... (%1 characters)").arg(text.size());
}

// The file's name as the console says it: a name too long to read is cut
// in front, keeping the folders nearest the file and its own name.
QString shownPath(const QString& path)
{
    constexpr qsizetype kMost = 160;
    return printable(path.size() <= kMost ? path : QStringLiteral("...") + path.right(kMost));
}

// Whether a key that is no setting is said back. A line's key is not always
// a name: a secret's value wrapped onto a line of its own (base64 ending in
// "=") stands where the key belongs, and so does a value pasted without its
// key. A key is said only when it is shaped as a setting's name is, words
// of letters (joined by "_", "." or "-" at most): every name the guide
// knows is, and a token of base64 or hex digits nearly never is. A line
// that continues a secret's line is never said (`readSettingsFile`).
bool looksLikeAName(const QString& key)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z]+(?:[_.-][A-Za-z]+)*$"));
    return key.size() <= 64 && name.match(key).hasMatch();
}

// Whether a value that is not of its setting's kind is said back. A value
// holding "=" or naming a secret setting is more than one setting's line
// run together (a secret's among them, perhaps): it is not repeated.
bool mayShowBadValue(const QString& value, const QSet<QString>& secrets)
{
    if (value.contains(QLatin1Char('=')))
        return false;
    for (const QString& secret : secrets) {
        if (value.contains(secret, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

void DataManager::registerDefaultsFromSettingsBundle()
{
    const QVariantMap defaults = settingsBundleDefaults();
    if (!defaults.isEmpty())
        platform::UserDefaults::standardUserDefaults().registerDefaults(defaults);
}

QString DataManager::settingsFilePath()
{
    const QString named = qEnvironmentVariable(kSettingsFileVariable);
    return named.isEmpty() ? platform::programFiles::settingsFile() : named;
}

void DataManager::readSettingsFile()
{
    const QString path = settingsFilePath();
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return;
    // Only a plain file of a page's size: a pipe or a device would hold the
    // start (a pipe's open waits for a writer, /dev/zero never ends).
    QString refusal;
    const std::optional<QByteArray> bytes =
        platform::readPlainFile(path, kSettingsFileBound, platform::Links::Follow, &refusal);
    if (!bytes) {
        qCWarning(lcSettingsFile).noquote()
            << QStringLiteral("%1: cannot be read (%2); no setting is taken from it").arg(shownPath(path), refusal);
        return;
    }
    const SettingsBundle bundle = readSettingsBundle();
    if (bundle.defaults.isEmpty()) {
        qCWarning(lcSettingsFile).noquote()
            << QStringLiteral("%1: no setting is taken from it, for the settings bundle is missing").arg(shownPath(path));
        return;
    }
    // The readers register the bundle's defaults when their own key (the
    // start-up: the server's) is missing; a key the file sets never is, and
    // the settings it leaves out would answer nothing.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.registerDefaults(bundle.defaults);

    QString text = QString::fromUtf8(*bytes);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Whether the line before was a secret's, or a line that is no setting
    // after one: a secret's value wrapped onto the lines that follow it.
    bool afterASecret = false;
    for (int index = 0; index < lines.size(); ++index) {
        const QString line = lines[index].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            afterASecret = false;
            continue;
        }
        const bool continuesASecret = std::exchange(afterASecret, false);
        const QString where = QStringLiteral("%1:%2: ").arg(shownPath(path), QString::number(index + 1));
        // A line that is not "Key = value" is not repeated: it may be a
        // secret's line with its "=" missing.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            afterASecret = continuesASecret;
            qCWarning(lcSettingsFile).noquote() << where + QStringLiteral("no \"=\" in the line (a setting is "
                                                                          "written Key = value); the line is left out");
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (!bundle.defaults.contains(key)) {
            afterASecret = continuesASecret;
            qCWarning(lcSettingsFile).noquote()
                << where +
                       (!continuesASecret && looksLikeAName(key)
                            ? QStringLiteral("\"%1\" is no setting of the guide").arg(key)
                            : QStringLiteral("what stands before \"=\" is no setting's name")) +
                       QStringLiteral("; the line is left out");
            continue;
        }
        afterASecret = bundle.secrets.contains(key);
        const QVariant defaultValue = bundle.defaults.value(key);
        const QVariant setting = settingOfKind(value, defaultValue);
        if (!setting.isValid()) {
            const QString shown = bundle.secrets.contains(key) || !mayShowBadValue(value, bundle.secrets)
                                      ? QString()
                                      : QStringLiteral(", not \"%1\"").arg(shownFromFile(value));
            qCWarning(lcSettingsFile).noquote()
                << where + QStringLiteral("%1 takes %2%3; it keeps the value it has without the file")
                               .arg(key, kindName(defaultValue), shown);
            continue;
        }
        defaults.setSiteValue(setting, key);
    }
}

QString DataManager::settingForKey(const QString& key)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    if (!defaults.containsKey(key)) {
        registerDefaultsFromSettingsBundle();
    }
    return defaults.stringForKey(key);
}

QString DataManager::museumPageForKey(const QString& key)
{
    const QString page = settingForKey(key);
    if (page != settingsBundleDefaults().value(key).toString())
        return page;
    // The demo museum on another port (--server), or the museum's own server
    // with the bundle as it came: the page is where the guide's answers are.
    const QUrl server(settingForKey(QString::fromLatin1(kServerAddressKey)));
    QUrl address(page);
    if (!platform::isWebURL(server) || !address.isValid())
        return page;
    address.setScheme(server.scheme());
    address.setHost(server.host());
    address.setPort(server.port());
    return address.toString();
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
    // The reading the reply envelope was checked with, not a second parse.
    QString error;
    const QJsonObject json = nullFreeObject(request->nullFreeJson(), &error);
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
