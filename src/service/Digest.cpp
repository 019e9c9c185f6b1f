/*
 * Hashes text as MD5 over its UTF-8 bytes, hex-encoded into Latin-1 text.
 */
#include "service/Digest.h"

#include <QCryptographicHash>

namespace digest {

QString md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace digest
