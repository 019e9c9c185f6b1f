#pragma once

#include "model/Value.h"

#include "platform/Font.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/TableViewCell.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>

// What the personal summary and its tab contents share.
namespace personallook {

// One tab of the summary: its name, which is also its identity, and its colour.
struct Tab {
    QStringView title;
    QColor color;
};

// The six tabs in bar order.
inline constexpr std::array<Tab, 6> kTabs{{
    {u"浏览痕迹", QColor(255, 109, 121)},
    {u"我的路线", QColor(255, 132, 20)},
    {u"我的预约", QColor(189, 95, 253)},
    {u"我的发帖", QColor(255, 0, 0)},
    {u"我的回帖", QColor(2, 189, 46)},
    {u"我的游戏", QColor(19, 96, 238)},
}};
enum TabIndex { Visits, Routes, Bookings, Posts, Replies, Games };

inline constexpr QStringView kFace = platform::facenames::kHeitiSCLight;
inline constexpr QColor kText{68, 68, 68};

// A label in the summary's face.
std::shared_ptr<platform::Label> makeLabel(const QRectF& frame, double size, const QColor& colour = kText,
                                           platform::TextAlignment alignment = platform::TextAlignment::Left);

// A number of a record as its decimal text; nothing for a missing one.
QString numberText(const model::Value& value);
// A day of a record in the device's zone, "yyyy-MM-dd"; nothing for a date
// the reply left out (read as invalid or as the first instant of 1970).
QString dayText(const QDateTime& date);

// A row that keeps no highlight and shows what lies behind it.
void makeClear(platform::TableViewCell& cell);

// The picture of a row: a server picture on a light ground while it loads.
std::shared_ptr<platform::ImageView> makeRowPicture(const QRectF& frame, int tag);
// Makes the row's picture round and points it at a server path; a load still
// pending for it (the row may be reused) is given up first, so that a late
// picture never lands in the wrong row.
void loadRowPicture(platform::TableViewCell& cell, int tag, const QString& path);

} // namespace personallook
