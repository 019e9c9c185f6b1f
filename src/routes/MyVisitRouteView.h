#pragma once

#include "routes/ShakeAndDeleteView.h"

#include "model/InfoItem.h"
#include "model/Value.h"

#include <QList>
#include <QString>

#include <memory>

class MyVisitRouteView;
class VisitRouteTableView;

// The host that draws a card's route when its "显示线路" is tapped (a card
// without stops is the host's to refuse).
class MyVisitRouteViewDelegate {
public:
    virtual ~MyVisitRouteViewDelegate() = default;
    virtual void willShowRouteForData(const QList<InfoItemPtr>& stops, MyVisitRouteView& routeView)
    {
        (void)stops;
        (void)routeView;
    }
};

// A route card: the route's name over the list of its stops, and a
// "显示线路" button below. Used by the route screen and the personal
// summary's saved routes. A card of the visitor's own wiggles after a long
// press and takes every still own card beside it along; cards that must not
// be deleted get canShake NO from their host.
class MyVisitRouteView : public ShakeAndDeleteView {
public:
    // `bottomView` is kept for the hosts' sake: the show button is always built.
    MyVisitRouteView(const QRectF& frame, const QString& headerName, const QList<InfoItemPtr>& data, int bottomView,
                     const model::Value& routeId);
    static std::shared_ptr<MyVisitRouteView> create(const QRectF& frame, const QString& headerName,
                                                    const QList<InfoItemPtr>& data, int bottomView,
                                                    const model::Value& routeId);

    QString title() const { return title_; }
    // The server id of a route of the visitor's own; none for the others.
    const model::Value& routeId() const { return routeId_; }
    const std::shared_ptr<platform::View>& backView() const { return backView_; }
    const QList<InfoItemPtr>& visitRouteDataArray() const { return visitRouteDataArray_; }
    MyVisitRouteViewDelegate* delegate1() const { return delegate1_.get(); }
    void setDelegate1(const std::weak_ptr<MyVisitRouteViewDelegate>& delegate) { delegate1_.set(delegate); }
    const std::shared_ptr<platform::Button>& showRouteBtn() const { return showRouteBtn_; }
    const std::shared_ptr<VisitRouteTableView>& tableView() const { return tableView_; }

    void startShake() override;
    void stopShake() override;
    // The show button's action.
    void clickedBtn();

private:
    QString title_;
    model::Value routeId_;
    std::shared_ptr<platform::View> backView_;
    QList<InfoItemPtr> visitRouteDataArray_;
    platform::DelegateRef<MyVisitRouteViewDelegate> delegate1_;
    std::shared_ptr<platform::Button> showRouteBtn_;
    std::shared_ptr<VisitRouteTableView> tableView_;
};
