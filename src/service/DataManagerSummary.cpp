#include "service/DataManager.h"

#include "model/SystemInfoItem.h"
#include "platform/Clock.h"

#include <QDateTime>

namespace {

// What the batch learnt beyond the members' bodies.
struct SummaryState {
    // The route list's reply passed the reply-code check and was read.
    bool routesAccepted = false;
    // The batch has reported a failure.
    bool failed = false;
};

DataRequestPtr quiet(DataRequestPtr request)
{
    request->setShowHUD(false);
    return request;
}

} // namespace

DataQueuePtr DataManager::loadMySystemInfoWithUser(const UserPtr& user, SystemInfoCallback callback)
{
    auto state = std::make_shared<SummaryState>();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(qint64(platform::Clock::shared().now() * 1000.0));

    std::vector<DataRequestPtr> requests;
    requests.push_back(quiet(loadTourWithDate(now, user, {})));
    {
        // The member's own callback hears whether its reply passed the
        // reply-code check and read in full; it runs before the batch hears
        // of the member.
        const std::weak_ptr<SummaryState> weak = state;
        requests.push_back(quiet(loadUserCustomRouteWithUser(user, [weak](QList<CustomRouteItemPtr>, bool ok) {
            if (auto s = weak.lock()) {
                s->routesAccepted = ok;
            }
        })));
    }
    requests.push_back(quiet(loadAppointmentWithUser(user, {})));
    requests.push_back(quiet(loadPostWithUser(user, 1, 30, {})));
    requests.push_back(quiet(loadReplyWithUser(user, 1, 30, {})));
    requests.push_back(quiet(loadGameStatisticalWithUser(user, {})));

    return requestWithRequests(requests, [state, callback](const DataQueuePtr& queue, bool ok) {
        if (!ok) {
            state->failed = true;
            if (callback) {
                callback(nullptr, false);
            }
            return;
        }
        const std::vector<DataRequestPtr>& members = queue->requests();
        auto info = std::make_shared<SystemInfoItem>();

        convertToToursWithRequest(members[0], [&](QList<TourItemPtr> tours, bool) { info->setTours(tours); });

        convertToRoutesWithRequest(members[1], [&](QList<CustomRouteItemPtr> routes, bool parsed) {
            // A list that was refused, cut short or misread says nothing
            // about which routes are really empty.
            const bool trusted =
                parsed && state->routesAccepted && !state->failed && members[1]->complete() && !members[1]->hasError();
            QList<CustomRouteItemPtr> kept;
            for (const CustomRouteItemPtr& route : routes) {
                if (!route) {
                    continue;
                }
                if (!route->routes().isEmpty()) {
                    kept.append(route);
                } else if (trusted) {
                    deleteCustomRoute(route, {});
                }
            }
            info->setRoutes(kept);
        });

        convertToOrdersWithRequest(members[2], [&](QList<OrderItemPtr> orders, bool parsed) {
            info->setOrders(parsed && !orders.isEmpty() ? SystemInfoItem::ordersByDateAndTime(orders) : orders);
        });

        convertToPostsWithRequest(members[3], 0, [&](PostPageItemPtr page, bool parsed) {
            if (parsed) {
                info->setPostPageItem(page);
            }
        });
        convertToPostsWithRequest(members[4], 0, [&](PostPageItemPtr page, bool parsed) {
            if (parsed) {
                info->setReplyPageItem(page);
            }
        });

        convertToGameRecordWithRequest(members[5], [&](QList<GameRecordItemPtr> games, bool parsed) {
            if (parsed) {
                info->setGames(games);
            }
        });

        if (callback) {
            callback(info, true);
        }
    });
}
