#pragma once

#include <QColor>
#include <QString>

#include <memory>

// One tab of the personal summary. Its title is also its identity: the
// summary finds a tab's buttons by title, so an item with just a title is
// enough to switch to it.
class SystemMenuItem {
public:
    explicit SystemMenuItem(QString title = {}, QColor color = {})
        : title_(std::move(title))
        , color_(color)
    {}

    const QString& title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    // Border, count and name; the fill of the chosen tab.
    const QColor& color() const { return color_; }
    void setColor(const QColor& color) { color_ = color; }

private:
    QString title_;
    QColor color_;
};
using SystemMenuItemPtr = std::shared_ptr<SystemMenuItem>;
