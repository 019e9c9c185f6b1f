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

QList<QHostAddress> acceptedSenders()
{
    const QVariant setting = locateSetting(DataManager::kLocateSendersKey);
    QStringList texts;
    if (setting.typeId() == QMetaType::QVariantList || setting.typeId() == QMetaType::QStringList) {
        texts = setting.toStringList();
    } else {
        texts = setting.toString().split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    }
    QList<QHostAddress> senders;
    for (const QString& text : texts) {
        QHostAddress address;
        if (address.setAddress(text.trimmed())) {
            senders.append(address);
        } else {
            qCWarning(lcLocate) << "ignoring a positioning sender that is no address:" << text;
        }
    }
    return senders;
}

bool isAcceptedSender(const QHostAddress& sender)
{
    const QList<QHostAddress> senders = acceptedSenders();
    for (const QHostAddress& accepted : senders) {
        if (accepted.isEqual(sender, QHostAddress::TolerantConversion)) {
            return true;
        }
    }
    return false;
}

} // namespace

void DataManager::setLocatePortForTesting(quint16 port) { locatePort() = port; }

void DataManager::startLocate(LocateCallback callback)
{
    DataManager& manager = shareDataManager();
    if (!manager.udpSocket()) {
        auto socket = std::make_unique<QUdpSocket>();
        QUdpSocket* raw = socket.get();
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw] {
            while (raw->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = raw->receiveDatagram();
                shareDataManager().udpSocketDidReceiveData(datagram.data(), datagram.senderAddress());
            }
        });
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
    if (!isAcceptedSender(sender)) {
        qCDebug(lcDatagram) << "dropped a positioning datagram from" << sender.toString();
        return;
    }
    const LocateItemPtr item = LocateItem::fromDatagram(data);
    if (!item) {
        return;
    }
    qCDebug(lcDatagram).noquote() << QStringLiteral("item.areaType:%1").arg(item->areaType());

    const QString inMuseum = locateSetting(kInMuseumServerKey).toString();
    if (inMuseum.isEmpty()) {
        qCWarning(lcLocate) << "no in-museum server is configured; the server address stays";
    } else {
        setServerAddress(inMuseum);
    }
    setLastInMuseumDate(platform::Clock::shared().now());
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kLocateNotification), nullptr,
                                                       {{QStringLiteral("locateItem"), QVariant::fromValue(item)}});
}
