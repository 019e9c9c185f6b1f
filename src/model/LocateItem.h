#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QPointF>
#include <QString>

#include "platform/Image.h"

#include <memory>

// One position fix of the in-house positioning system.
class LocateItem {
public:
    QPointF pt;        // position on the floor plan, in map points
    bool isIn = false; // inside the museum
    int floorType = 0; // floor in the map's numbering (1 "L2" ... 5 "B2")
    QString floorName;
    QString floorMark;
    QString areaName;         // filled by setAreaType
    QString areaEnName;       // filled by setAreaType
    platform::Image areaIcon; // the application picture named by areaName
    QString ip;               // sender's address as the datagram states it

    int areaType() const { return areaType_; }
    // Fills the two area names and the icon from the area table; codes the
    // table does not know clear them.
    void setAreaType(int areaType);

    // Reads one positioning datagram: comma-separated fields
    // "unused,x,y,outside,floor,area,address[,...]". Fewer than seven fields
    // give nothing. Bytes that are not UTF-8 read as empty fields, which is a
    // fix at (0, 0) inside the museum.
    static std::shared_ptr<LocateItem> fromDatagram(const QByteArray& datagram);

private:
    int areaType_ = 0;
};

using LocateItemPtr = std::shared_ptr<LocateItem>;

Q_DECLARE_METATYPE(LocateItemPtr)
