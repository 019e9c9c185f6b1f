#pragma once

#include "model/AlertItem.h"
#include "model/InfoItem.h"
#include "model/MessageItem.h"

#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The personal screen, which is also the sign-in screen of every feature.
// Features push it (animated) when they need a signed-in visitor; the flags
// say what a successful sign-in does: `isAfterOrder` posts "didLogin" and
// returns, `isAfterMyRoute` posts "didLoginMyRoute" and returns, neither
// stays and shows the visitor's summary.
//
// Stand-in until the personal screen itself is built: it keeps what callers
// give it and shows a titled page.
class SystemManagerViewController : public platform::ViewController {
public:
    explicit SystemManagerViewController(QString nibName = QStringLiteral("SystemManagerViewController"));

    // The area messages of the map's notification button, for the summary.
    QList<MessageItemPtr> messages() const { return messages_; }
    void setMessages(const QList<MessageItemPtr>& messages) { messages_ = messages; }
    // Shows a place (a booking's) on the map.
    std::function<void(InfoItemPtr)> showInMap() const { return showInMap_; }
    void setShowInMap(std::function<void(InfoItemPtr)> f) { showInMap_ = std::move(f); }
    // Draws a saved route (title, stops) on the map.
    std::function<void(QString, QList<InfoItemPtr>)> showMyRoute() const { return showMyRoute_; }
    void setShowMyRoute(std::function<void(QString, QList<InfoItemPtr>)> f) { showMyRoute_ = std::move(f); }
    // Called after the visitor signed out here.
    std::function<void()> onLoginOut() const { return onLoginOut_; }
    void setOnLoginOut(std::function<void()> f) { onLoginOut_ = std::move(f); }
    // The notification-menu row that opened the screen; picks the summary tab.
    AlertItemPtr alertItem() const { return alertItem_; }
    void setAlertItem(AlertItemPtr item) { alertItem_ = std::move(item); }
    bool isAfterOrder() const { return isAfterOrder_; }
    void setIsAfterOrder(bool yes) { isAfterOrder_ = yes; }
    bool isAfterMyRoute() const { return isAfterMyRoute_; }
    void setIsAfterMyRoute(bool yes) { isAfterMyRoute_ = yes; }

    // platform::ViewController
    void viewDidLoad() override;

private:
    QList<MessageItemPtr> messages_;
    std::function<void(InfoItemPtr)> showInMap_;
    std::function<void(QString, QList<InfoItemPtr>)> showMyRoute_;
    std::function<void()> onLoginOut_;
    AlertItemPtr alertItem_;
    bool isAfterOrder_ = false;
    bool isAfterMyRoute_ = false;
};
