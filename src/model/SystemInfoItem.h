#pragma once

#include "model/CustomRouteItem.h"
#include "model/GameRecordItem.h"
#include "model/OrderItem.h"
#include "model/PostItem.h"
#include "model/TourItem.h"

#include <QList>
#include <QString>

#include <memory>

// Everything the personal summary shows of a signed-in visitor, gathered by
// one batch: today's visits, the saved routes that have stops, the bookings,
// the first pages of the visitor's posts and replies and the game records.
class SystemInfoItem {
public:
    QList<TourItemPtr>& tours() { return tours_; }
    const QList<TourItemPtr>& tours() const { return tours_; }
    void setTours(const QList<TourItemPtr>& v) { tours_ = v; }
    // Only routes with at least one stop.
    QList<CustomRouteItemPtr>& routes() { return routes_; }
    const QList<CustomRouteItemPtr>& routes() const { return routes_; }
    void setRoutes(const QList<CustomRouteItemPtr>& v) { routes_ = v; }
    // Soonest first (see ordersByDateAndTime).
    QList<OrderItemPtr>& orders() { return orders_; }
    const QList<OrderItemPtr>& orders() const { return orders_; }
    void setOrders(const QList<OrderItemPtr>& v) { orders_ = v; }
    PostPageItemPtr postPageItem() const { return postPageItem_; }
    void setPostPageItem(const PostPageItemPtr& v) { postPageItem_ = v; }
    PostPageItemPtr replyPageItem() const { return replyPageItem_; }
    void setReplyPageItem(const PostPageItemPtr& v) { replyPageItem_ = v; }
    // Not filled by the summary batch.
    PostPageItemPtr questionPageItem() const { return questionPageItem_; }
    // The treasure-hunt records ("gameTasks" of the statistics reply).
    QList<GameRecordItemPtr>& games() { return games_; }
    const QList<GameRecordItemPtr>& games() const { return games_; }
    void setGames(const QList<GameRecordItemPtr>& v) { games_ = v; }

    // Bookings ordered by their day ("yyyy-MM-dd") and then their time
    // ("HH:mm", hours may pass 23), stable for equal times. A booking whose
    // day or time cannot be read comes after the readable ones of its day
    // (or after every readable day).
    static QList<OrderItemPtr> ordersByDateAndTime(const QList<OrderItemPtr>& orders);

private:
    QList<TourItemPtr> tours_;
    QList<CustomRouteItemPtr> routes_;
    QList<OrderItemPtr> orders_;
    PostPageItemPtr postPageItem_;
    PostPageItemPtr replyPageItem_;
    PostPageItemPtr questionPageItem_;
    QList<GameRecordItemPtr> games_;
};
using SystemInfoItemPtr = std::shared_ptr<SystemInfoItem>;

// Server settings as a record; nothing in the guide fills or reads one.
class SystemItem {
public:
    QString baseUrl;
    QString resourceBaseUrl;
    QString udpPath;
    QString bookThreshold;
};
using SystemItemPtr = std::shared_ptr<SystemItem>;
