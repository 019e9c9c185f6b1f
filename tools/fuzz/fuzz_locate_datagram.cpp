// Feeds arbitrary bytes to the positioning datagram reader.
#include "model/LocateItem.h"

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    const LocateItemPtr item = LocateItem::fromDatagram(datagram);
    if (!item) {
        // Only a text of fewer than seven fields is dropped.
        if (datagram.count(',') >= 6 && QString::fromUtf8(datagram).toUtf8() == datagram) {
            std::abort();
        }
        return 0;
    }
    // A fix is always a position on or right of the plan's top edge.
    if (std::isnan(item->pt.x()) || std::isnan(item->pt.y()) || item->pt.y() < 0) {
        std::abort();
    }
    if (item->areaName.isEmpty() != item->areaEnName.isEmpty()) {
        std::abort();
    }
    return 0;
}
