#pragma once

#include <QByteArray>
#include <QPointF>
#include <QString>

namespace testsupport {

// A fix as the positioning system sends it: the map point in its units of
// 3.125 points, y negative.
inline QByteArray positioningDatagram(QPointF pt, int floor, int area)
{
    return QStringLiteral("0,%1,%2,0,%3,%4,10.0.0.5")
        .arg(qint64(pt.x() * 3.125))
        .arg(-qint64(pt.y() * 3.125))
        .arg(floor)
        .arg(area)
        .toUtf8();
}

} // namespace testsupport
