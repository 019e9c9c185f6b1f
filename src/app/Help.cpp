#include "app/Help.h"

#include <QCryptographicHash>

QString Help::md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
