/*
 * Builds a route card: a rounded back view that clips the stop list and a bar holding the show
 * button, with the base class's delete button raised above them. create() builds the card, runs
 * setUp(), then wires the button. startShake and stopShake fade the show button and toggle the
 * orange border. A started card also starts its shakable siblings. The button hands the card's
 * stops to its delegate.
 */
#include "routes/MyVisitRouteView.h"

#include "routes/VisitRouteTableView.h"

#include "app/GuideLook.h"

#include "platform/Font.h"

namespace {

// A route card, in points within the card and its frame.
struct MyVisitRouteViewStyle {
    double backTop = 10;
    double backRightInset = 18;
    QColor orange = guidelook::kOrange;
    double shakingBorder = 4.0;
    double cornerRadius = 10;
    double listTop = 10;
    double listBottomSpace = 70; // the bottom bar's room under the list
    double barOverlap = 10;      // the bar starts this far above the list's end
    double barHeight = 60;
    QRectF showButtonInBar{35, 15, -70, 45}; // width: the bar's less 70
    QString showTitle = QStringLiteral("显示线路");
    QColor showBackground = QColor::fromRgbF(0.6, 0.6, 0.6);
    platform::Font showFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    double deleteShift = 10; // left of where the wiggling view puts it
    double fade = 0.25;
};

// One style, built on first use and shared by every card.
const MyVisitRouteViewStyle& myVisitRouteViewStyle()
{
    static const MyVisitRouteViewStyle s;
    return s;
}

} // namespace

MyVisitRouteView::MyVisitRouteView(const QRectF& frame, const QString& headerName, const QList<InfoItemPtr>& data,
                                   int bottomView, const model::Value& routeId)
    : ShakeAndDeleteView(frame)
    , title_(headerName)
    , routeId_(routeId)
    , visitRouteDataArray_(data)
{
    (void)bottomView;
    const MyVisitRouteViewStyle& s = myVisitRouteViewStyle();
    // Leaves 10 points above and 18 at the right: a 320 by 400 frame gives a 302 by 390 back view
    // at y 10.
    backView_ = std::make_shared<platform::View>(
        QRectF(0, s.backTop, frame.width() - s.backRightInset, frame.height() - s.backTop));
    backView_->setBackgroundColor(Qt::transparent);
    backView_->setBorderColor(s.orange);
    // A border width of 0 keeps the orange border hidden until the card wiggles.
    backView_->setBorderWidth(0);
    backView_->setCornerRadius(s.cornerRadius);
    backView_->setClipsToBounds(true);
    addSubview(backView_);
    const double w = backView_->bounds().width();
    const double h = backView_->bounds().height();

    tableView_ = std::make_shared<VisitRouteTableView>(QRectF(0, s.listTop, w, h - s.listBottomSpace), headerName);
    tableView_->setTableDataArray(data);
    backView_->addSubview(tableView_);

    const QRectF list = tableView_->frame();
    // With a 390-point back view, the list runs from y 10 to 330 and the bar from 320 to 380.
    auto bar = std::make_shared<platform::View>(QRectF(0, list.bottom() - s.barOverlap, w, s.barHeight));
    bar->setBackgroundColor(Qt::transparent);
    backView_->addSubview(bar);
    // The style's negative width is added to the bar's: a 302-point bar gives a 232-point button
    // at x 35, 35 points clear on each side.
    showRouteBtn_ = std::make_shared<platform::Button>(QRectF(
        s.showButtonInBar.x(), s.showButtonInBar.y(), w + s.showButtonInBar.width(), s.showButtonInBar.height()));
    showRouteBtn_->setTitle(s.showTitle);
    showRouteBtn_->setTitleColor(Qt::white);
    showRouteBtn_->titleLabel()->setFont(s.showFont);
    showRouteBtn_->setBackgroundColor(s.showBackground);
    bar->addSubview(showRouteBtn_);

    // Moved 10 points left and raised above the back view added here, so it stays tappable.
    deleteButton()->setFrame(deleteButton()->frame().translated(-s.deleteShift, 0));
    bringSubviewToFront(deleteButton().get());
}

std::shared_ptr<MyVisitRouteView> MyVisitRouteView::create(const QRectF& frame, const QString& headerName,
                                                           const QList<InfoItemPtr>& data, int bottomView,
                                                           const model::Value& routeId)
{
    auto card = std::make_shared<MyVisitRouteView>(frame, headerName, data, bottomView, routeId);
    card->setUp();
    const std::weak_ptr<MyVisitRouteView> weak = card;
    // The card owns the button and the button owns this handler, so the handler holds the card
    // only weakly.
    card->showRouteBtn_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->clickedBtn();
    });
    return card;
}

void MyVisitRouteView::startShake()
{
    ShakeAndDeleteView::startShake();
    // The base call comes first; a card its host marks as not shakable stops here, before any fade
    // or border change.
    if (!canShake())
        return;
    auto button = showRouteBtn_;
    platform::View::animate(myVisitRouteViewStyle().fade, [button] { button->setAlpha(0); });
    backView_->setBorderWidth(myVisitRouteViewStyle().shakingBorder);
    // A long press on one own card sets all the own cards beside it wiggling.
    if (auto* parent = superview()) {
        const auto siblings = parent->subviews();
        for (const auto& view : siblings) {
            auto card = std::dynamic_pointer_cast<MyVisitRouteView>(view);
            // Each started sibling repeats this walk; skipping this card and cards already shaking
            // lets the walk end.
            if (card && card.get() != this && !card->isShaking() && card->canShake())
                card->startShake();
        }
    }
}

void MyVisitRouteView::stopShake()
{
    // Unlike starting, stopping touches only this card.
    ShakeAndDeleteView::stopShake();
    auto button = showRouteBtn_;
    platform::View::animate(myVisitRouteViewStyle().fade, [button] { button->setAlpha(1); });
    backView_->setBorderWidth(0);
}

void MyVisitRouteView::clickedBtn()
{
    // Keeps the card alive through the delegate call, even if the host drops it meanwhile.
    auto keep = sharedView();
    // Nothing is called once the delegate is gone; while it runs, the lock holds it.
    if (auto hold = delegate1_.lock(); auto* d = delegate1_.get())
        d->willShowRouteForData(visitRouteDataArray_, *this);
}
