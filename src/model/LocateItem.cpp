#include "model/LocateItem.h"

#include "model/Value.h"

#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace {

struct Area {
    int code;
    const char* name;
    const char* enName;
};

// The exhibition areas of the museum by the positioning system's codes. The
// names are shown exactly as written: area 1's English name has a blank in
// place of the second I of BEGINNINGS, and the top bar shows that gap as it
// is (the gap on screen is this text, not a fault of the drawing).
constexpr Area kAreas[] = {
    {1, "起源之迷", "MYSTERIOUS BEGINN NGS"},
    {2, "生命长河", "RIVER OF LIFE"},
    {4, "演化之道", "WAYS OF EVOLUTION"},
    {5, "未来之路", "FUTURE PATHWAYS"},
    {6, "生态万象", "ECOLOGICAL DIVERSITY"},
    {7, "生存智慧", "SURVIVAL SKILLS"},
    {8, "缤纷生命", "COLOURFUL LIFE"},
    {9, "人地之缘", "TIED TO EARTH"},
    {10, "Quorvel故事", "QUORVEL ENVIRONS"},
    {11, "大地探珍", "EARTH TREASURES"},
    {30, "公共设施", "Public"},
};

} // namespace

void LocateItem::setAreaType(int areaType)
{
    areaType_ = areaType;
    areaName.clear();
    areaEnName.clear();
    for (const Area& area : kAreas) {
        if (area.code == areaType) {
            areaName = QString::fromUtf8(area.name);
            areaEnName = QString::fromUtf8(area.enName);
            break;
        }
    }
    areaIcon = areaName.isEmpty() ? platform::Image() : platform::Image::named(areaName);
}

std::shared_ptr<LocateItem> LocateItem::fromDatagram(const QByteArray& datagram)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(datagram);
    const bool readable = !decoder.hasError();

    QStringList fields;
    if (readable) {
        fields = text.split(QLatin1Char(','));
        if (fields.size() < 7) {
            return nullptr;
        }
    } else {
        fields = QStringList(7, QString());
    }

    auto item = std::make_shared<LocateItem>();
    const qint64 x =
        model::leadingInteger(fields[1], std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    const qint64 y =
        model::leadingInteger(fields[2], std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    // The positioning system counts in units of 3.125 map points; the
    // quotients are single precision like the rest of the map's coordinates.
    // The magnitude of y is taken in floating point so that the most negative
    // value cannot overflow.
    const float px = float(x) / 3.125f;
    const float py = std::fabs(float(y)) / 3.125f;
    item->pt = QPointF(double(px), double(py));
    item->isIn = !model::textBool(fields[3]);
    item->floorType =
        int(model::leadingInteger(fields[4], std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    item->setAreaType(
        int(model::leadingInteger(fields[5], std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    item->ip = readable ? fields[6] : QString();
    return item;
}
