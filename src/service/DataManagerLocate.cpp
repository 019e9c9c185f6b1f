// The positioning listener: datagrams of the in-house positioning system on
// UDP, turned into position fixes, and the switch to the in-museum server.
#include "service/DataManager.h"

#include "model/LocateItem.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcLocate, "museum.locate", QtWarningMsg)
// One line per datagram, several a second all day on a kiosk: a debug trace,
// off unless QT_LOGGING_RULES turns on "museum.locate.datagram.debug".
Q_LOGGING_CATEGORY(lcDatagram, "museum.locate.datagram", QtWarningMsg)

namespace {

quint16& locatePort()
{
    static quint16 port = DataManager::kLocatePort;
    return port;
}

// A setting of the positioning listener; the settings bundle's defaults are
// registered when the key is not known yet (the start-up registers them only
// when the server address is missing).
QVariant locateSetting(const char* key)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    const QString name = QString::fromLatin1(key);
    if (!defaults.containsKey(name)) {
        DataManager::registerDefaultsFromSettingsBundle();
    }
    return defaults.objectForKey(name);
}

// The listener's settings, worked out once per change of the user defaults:
// a datagram from a sender not named costs a lookup, not a parse of the
// setting (a flood of them came at 100 000 a second and kept the main thread
// busy), and a setting item that is no address is written to the console once
// per change of the defaults, not once per datagram.
struct LocateSettings {
    quint64 revision = 0;
    bool known = false;
    QList<QHostAddress> senders;
    QString inMuseum;
};

LocateSettings readLocateSettings()
{
    LocateSettings read;
    const QVariant setting = locateSetting(DataManager::kLocateSendersKey);
    QStringList texts;
    if (setting.typeId() == QMetaType::QVariantList || setting.typeId() == QMetaType::QStringList) {
        texts = setting.toStringList();
    } else {
        texts = setting.toString().split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    }
    for (const QString& text : texts) {
        QHostAddress address;
        if (address.setAddress(text.trimmed())) {
            read.senders.append(address);
        } else {
            qCWarning(lcLocate) << "ignoring a positioning sender that is no address:" << text;
        }
    }
    read.inMuseum = locateSetting(DataManager::kInMuseumServerKey).toString();
    if (read.inMuseum.isEmpty()) {
        qCWarning(lcLocate) << "no in-museum server is configured; the server address stays";
    }
    // Reading may have registered the bundle's defaults: the revision after it.
    read.revision = platform::UserDefaults::revision();
    read.known = true;
    return read;
}

const LocateSettings& locateSettings()
{
    static LocateSettings settings;
    if (!settings.known || settings.revision != platform::UserDefaults::revision()) {
        settings = readLocateSettings();
    }
    return settings;
}

bool isAcceptedSender(const QHostAddress& sender)
{
    for (const QHostAddress& accepted : locateSettings().senders) {
        if (accepted.isEqual(sender, QHostAddress::TolerantConversion)) {
            return true;
        }
    }
    return false;
}

// The fix a datagram gives, or nothing when its sender is not named or it is
// no fix.
LocateItemPtr fixOf(const QByteArray& data, const QHostAddress& sender)
{
    if (!isAcceptedSender(sender)) {
        qCDebug(lcDatagram) << "dropped a positioning datagram from" << sender.toString();
        return nullptr;
    }
    LocateItemPtr item = LocateItem::fromDatagram(data);
    if (item) {
        qCDebug(lcDatagram).noquote() << QStringLiteral("item.areaType:%1").arg(item->areaType());
    }
    return item;
}

// The switch to the in-museum server and the notification of one fix.
void deliverFix(const LocateItemPtr& item)
{
    DataManager& manager = DataManager::shareDataManager();
    const QString& inMuseum = locateSettings().inMuseum;
    if (!inMuseum.isEmpty()) {
        manager.setServerAddress(inMuseum);
    }
    manager.setLastInMuseumDate(platform::Clock::shared().now());
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(DataManager::kLocateNotification), nullptr,
                                                       {{QStringLiteral("locateItem"), QVariant::fromValue(item)}});
}

// Datagrams read in one turn of the event loop. The socket's read notifier
// fires again on the next turn while datagrams wait, so a flood is drained a
// batch a turn and taps, timers and frames run between batches; what does not
// fit in the kernel's socket buffer meanwhile is dropped by the kernel.
constexpr int kDatagramsPerTurn = 64;

// Reads one batch. Of the fixes in it only the newest is delivered: fixes that
// come faster than the event loop turns are coalesced, the newest position
// wins, and nothing queues up behind the screen.
void readDatagrams(QUdpSocket* socket)
{
    LocateItemPtr newest;
    for (int read = 0; read < kDatagramsPerTurn && socket->hasPendingDatagrams(); ++read) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (LocateItemPtr item = fixOf(datagram.data(), datagram.senderAddress())) {
            newest = std::move(item);
        }
    }
    if (newest) {
        deliverFix(newest);
    }
}

} // namespace

void DataManager::setLocatePortForTesting(quint16 port) { locatePort() = port; }

void DataManager::startLocate(LocateCallback callback)
{
    DataManager& manager = shareDataManager();
    if (!manager.udpSocket()) {
        auto socket = std::make_unique<QUdpSocket>();
        QUdpSocket* raw = socket.get();
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw] { readDatagrams(raw); });
        manager.setUdpSocket(std::move(socket));
    }
    QUdpSocket* socket = manager.udpSocket();
    QString error;
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        error = QStringLiteral("the socket is already bound to port %1").arg(socket->localPort());
    } else if (!socket->bind(QHostAddress::Any, locatePort())) {
        error = socket->errorString();
    }
    if (!error.isEmpty()) {
        qCWarning(lcLocate).noquote() << QStringLiteral("socket error: error binding %1").arg(error);
        if (callback) {
            callback(QVariant(), false);
        }
    }
}

void DataManager::stopLocate()
{
    if (QUdpSocket* socket = shareDataManager().udpSocket()) {
        socket->close();
    }
}

void DataManager::udpSocketDidReceiveData(const QByteArray& data, const QHostAddress& sender)
{
    if (const LocateItemPtr item = fixOf(data, sender)) {
        deliverFix(item);
    }
}
