#pragma once

// Placeholder pictures of the demo museum, drawn with QPainter: a tinted card
// with the caption for exhibits, portraits and the like, and a plan of the
// exhibition areas for the floor plans.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace museumserver {

class PictureMaker {
public:
    // Encodes by the path's extension: ".png", ".gif" or JPEG otherwise.
    QByteArray card(const QString& path, const QString& caption) const;
    // `floor` as in floors.json; `points` the points lying on it.
    QByteArray floorPlan(const QString& path, const QJsonObject& floor, const QJsonArray& points) const;
    // A short film (JPEG frames in an MP4 container) showing the caption.
    QByteArray film(const QString& path, const QString& caption) const;
    static QByteArray contentTypeFor(const QString& path);
};

} // namespace museumserver
