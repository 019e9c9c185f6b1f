#pragma once

// A server on loopback that speaks plain HTTP and TLS on one port, telling
// them apart by a connection's first byte (a TLS handshake starts with 22).
// In plain HTTP it answers every request with a redirect to the same address
// in https; in TLS it shows a certificate made for the test, which no one
// trusts, and answers any request that still comes through with a page. It
// runs on the test's own thread, through the event loop.
#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

namespace testsupport {

class UpgradingServer : public QTcpServer {
public:
    UpgradingServer()
    {
        // A key and a certificate of its own for 127.0.0.1, for a day.
        QTemporaryDir folder;
        const QString key = folder.filePath(QStringLiteral("key.pem"));
        const QString certificate = folder.filePath(QStringLiteral("certificate.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), certificate, QStringLiteral("-days"), QStringLiteral("1"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            return;
        }
        QFile keyFile(key);
        QFile certificateFile(certificate);
        if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
            return;
        }
        key_ = QSslKey(keyFile.readAll(), QSsl::Rsa);
        certificate_ = QSslCertificate(certificateFile.readAll());
        if (!key_.isNull() && !certificate_.isNull()) {
            listen(QHostAddress::LocalHost);
        }
    }

    // 0 when the certificate could not be made (no openssl) or no port opened.
    quint16 port() const { return isListening() ? serverPort() : 0; }
    int plainRequests() const { return plainRequests_; }
    // Connections that began a TLS handshake, and requests that came through one.
    int handshakes() const { return handshakes_; }
    int tlsRequests() const { return tlsRequests_; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate_);
        socket->setPrivateKey(key_);
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { onReadable(socket); });
    }

private:
    void onReadable(QSslSocket* socket)
    {
        if (!socket->isEncrypted() && socket->mode() == QSslSocket::UnencryptedMode) {
            char first = 0;
            if (socket->peek(&first, 1) == 1 && first == 22) {
                ++handshakes_;
                socket->startServerEncryption();
                return;
            }
        }
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        const QByteArray path = line.split(' ').value(1);
        buffers_.remove(socket);
        if (socket->isEncrypted()) {
            ++tlsRequests_;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        } else {
            ++plainRequests_;
            socket->write("HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:" + QByteArray::number(serverPort()) +
                          path + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
        socket->disconnectFromHost();
    }

    QSslKey key_;
    QSslCertificate certificate_;
    QHash<QSslSocket*, QByteArray> buffers_;
    int plainRequests_ = 0;
    int handshakes_ = 0;
    int tlsRequests_ = 0;
};

} // namespace testsupport
