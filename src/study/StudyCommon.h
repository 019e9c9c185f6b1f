#pragma once

#include "app/CustomNavigationController.h"
#include "service/DataQueue.h"
#include "service/DataRequest.h"

#include "platform/NavigationController.h"
#include "platform/View.h"
#include "platform/ViewController.h"

#include <QColor>
#include <QJsonValue>
#include <QString>

#include <memory>

// What the study-sheet screens share. They run their requests without the
// error display (a failure leaves the screen as it was, with no message) and
// with the progress overlay on the screen's own view, and cancel them when
// the screen disappears.
namespace study {

// The ground of the study sheets, the questions and the ranking.
inline constexpr QColor kPaper{236, 230, 212};

// Hands the top bar the back arrow, which pops the screen.
inline void installBackButton(platform::ViewController& screen)
{
    // The button calls back only while the screen lives.
    CustomNavigationController::installBarButton(screen, platform::BarButtonStyle::Back, [&screen] {
        if (auto* navigation = screen.navigationController())
            navigation->popViewControllerAnimated(true);
    });
}

// Sets the flags, starts the request and returns it, for the screen to keep.
inline DataRequestPtr startRequest(DataRequestPtr request, const std::shared_ptr<platform::View>& view)
{
    request->setShowError(false);
    request->setHudSuperView(view);
    request->startAsynchronous();
    return request;
}

// The same for a batch: its requests show no error either, and the overlay
// shows on `view` (none without one). Returns the batch, for the screen to keep.
inline DataQueuePtr startQueue(DataQueuePtr queue, const std::shared_ptr<platform::View>& view)
{
    queue->setShowError(false);
    for (const DataRequestPtr& request : queue->requests())
        request->setShowError(false);
    queue->setShowHUD(view != nullptr);
    queue->setHudSuperView(view);
    queue->go();
    return queue;
}

// Drops a kept request and cancels it (a cancelled one calls back as failed).
inline void cancelRequest(DataRequestPtr& request)
{
    if (auto running = std::move(request))
        running->cancel();
}

inline void cancelQueue(DataQueuePtr& queue)
{
    if (auto running = std::move(queue))
        running->cancelAllOperations();
}

// The achievement a finished sheet earned, from the reply's "result"; empty
// when there is none.
inline QString achievementText(const QJsonValue& result)
{
    if (result.isString())
        return result.toString();
    if (result.isDouble())
        return QString::number(result.toDouble());
    return {};
}

// The picture of an achievement the server awarded; none for no text.
inline QString achievementPicture(const QString& achievement)
{
    if (achievement.isEmpty())
        return {};
    if (achievement == QStringLiteral("三角龙"))
        return QStringLiteral("sanjiaolong.png");
    if (achievement == QStringLiteral("禄丰龙"))
        return QStringLiteral("lufenglong.png");
    return QStringLiteral("bawanglong.png");
}

} // namespace study
