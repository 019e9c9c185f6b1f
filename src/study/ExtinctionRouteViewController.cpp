/*
 * Shows a zoomable world map inside a scroll view and places one pulsing marker on it for each
 * species that an asynchronous request returns. The request is started in viewDidLoad and
 * cancelled when the view disappears. Its callback holds only a weak pointer and adds the markers
 * to mapView_, the view that zooms. A marker tap opens the species' card in a popover. The card's
 * link dismisses the popover and adds an encyclopaedia panel as a child screen over the map,
 * reporting through onOpenInfo_ and onCloseInfo_.
 */
#include "study/ExtinctionRouteViewController.h"

#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ExtinctionViewController.h"

#include "app/CustomNavigationController.h"
#include "service/DataManager.h"

#include "platform/NavigationController.h"

namespace {

// The map lies in the page's 1024 x 658 content area. The picture is drawn
// at a third of the map's size and stretched over it; the map is large
// enough for every species point the server gives (up to 3500 x 3000).
struct ExtinctionRouteViewControllerStyle {
    QRectF root{0, 0, 1024, 658};
    // Species points are map coordinates at this full size, not at the size of the picture.
    QSizeF map{3600, 3600};
    QString mapPicture = QStringLiteral("extinction_map.jpg");
    QColor sea{14, 28, 52};
    double maximumZoomScale = 3.0;
    // The visitor can zoom out to the whole width; the map opens at its own
    // size on the north-west, where the markers are large enough to be seen.
    double openingZoomScale = 1.0;
    // Opening offset at zoom 1, toward the north-west of the map.
    QPointF openingOffset{200, 520};
    QSizeF marker{44, 44};
    // The popover is anchored to the marker's frame moved this far down.
    double cardBelowMarker = 11;
    QString webLayout = QStringLiteral("WebInfoViewController");
    // The encyclopaedia panel covers the window: its own content lies below
    // the top bar, where the map lies.
    double topBar = 110;
};

const ExtinctionRouteViewControllerStyle& extinctionRouteViewControllerStyle()
{
    static const ExtinctionRouteViewControllerStyle s;
    return s;
}

} // namespace

ExtinctionRouteViewController::ExtinctionRouteViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

ExtinctionRouteViewController::~ExtinctionRouteViewController() = default;

void ExtinctionRouteViewController::loadView()
{
    setView(std::make_shared<platform::View>(extinctionRouteViewControllerStyle().root));
}

void ExtinctionRouteViewController::viewDidLoad()
{
    const ExtinctionRouteViewControllerStyle& s = extinctionRouteViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.sea);
    // The scroll view fills the root view. Its content is the map at full size.
    sv_ = std::make_shared<platform::ScrollView>(root->bounds());
    sv_->setDelegate(this);
    sv_->setShowsVerticalScrollIndicator(false);
    root->addSubview(sv_);
    mapView_ = std::make_shared<platform::View>(QRectF(QPointF(0, 0), s.map));
    auto picture = std::make_shared<platform::ImageView>(mapView_->bounds());
    picture->setImage(platform::Image::named(s.mapPicture));
    // ScaleToFill stretches the smaller picture over the whole 3600 x 3600 map view.
    picture->setContentMode(platform::ContentMode::ScaleToFill);
    mapView_->addSubview(picture);
    sv_->addSubview(mapView_);
    sv_->setContentSize(s.map);

    configNavigationBar();
    // The markers arrive later, from the request's callback, so the zoom settings below do not
    // wait for them.
    loadExtinctions();
    sv_->setMaximumZoomScale(s.maximumZoomScale);
    // The minimum zoom fits the map's width in the view: 1024 / 3600 is about 0.284.
    sv_->setMinimumZoomScale(root->bounds().width() / s.map.width());
    sv_->setZoomScale(s.openingZoomScale);
    sv_->setContentOffset(s.openingOffset);
}

void ExtinctionRouteViewController::loadExtinctions()
{
    // Moving the request out leaves the member empty before the earlier request is cancelled.
    if (auto running = std::move(requstExtinction_))
        running->cancel();
    // A weak pointer, so a pending request neither keeps the screen alive nor calls into it after
    // it is gone.
    const std::weak_ptr<ExtinctionRouteViewController> weak = sharedAs<ExtinctionRouteViewController>();
    requstExtinction_ = DataManager::loadExtinctions([weak](QList<ExtinctionItemPtr> extinctions, bool ok) {
        auto self = weak.lock();
        // A failed load adds no markers and is not retried here.
        if (!self || !ok)
            return;
        self->initializeUIWithExtinctions(extinctions);
    });
    requstExtinction_->setCache(true);
    requstExtinction_->startAsynchronous();
}

void ExtinctionRouteViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // A load cancelled here is not asked for again; placed markers stay.
    if (auto running = std::move(requstExtinction_))
        running->cancel();
}

void ExtinctionRouteViewController::configNavigationBar()
{
    // The back button runs onMenuBt.
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void ExtinctionRouteViewController::onMenuBt()
{
    // Without a navigation controller the tap does nothing.
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

std::shared_ptr<platform::View>
ExtinctionRouteViewController::viewForZoomingInScrollView(platform::ScrollView& scrollView)
{
    (void)scrollView;
    // The markers are subviews of the zooming map, so they scale and move with it.
    return mapView_;
}

void ExtinctionRouteViewController::initializeUIWithExtinctions(const QList<ExtinctionItemPtr>& extinctions)
{
    const ExtinctionRouteViewControllerStyle& s = extinctionRouteViewControllerStyle();
    const std::weak_ptr<ExtinctionRouteViewController> weak = sharedAs<ExtinctionRouteViewController>();
    for (const ExtinctionItemPtr& extinction : extinctions) {
        // Null entries get no marker.
        if (!extinction)
            continue;
        // A 44 x 44 marker is centred on the species' point in map coordinates.
        auto marker = std::make_shared<ExtinctionButton>(QRectF(QPointF(0, 0), s.marker), extinction);
        marker->setCenter(extinction->pt());
        // The cast is valid because the sender is the marker this target was added to.
        marker->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
            if (auto self = weak.lock())
                self->onExtinctionBt(static_cast<ExtinctionButton&>(sender));
        });
        mapView_->addSubview(marker);
    }
}

std::vector<std::shared_ptr<ExtinctionButton>> ExtinctionRouteViewController::markers() const
{
    std::vector<std::shared_ptr<ExtinctionButton>> found;
    if (!mapView_)
        return found;
    // Only ExtinctionButton subviews are returned, so the map picture is left out. Before
    // viewDidLoad the list is empty.
    for (const auto& subview : mapView_->subviews()) {
        if (auto marker = std::dynamic_pointer_cast<ExtinctionButton>(subview))
            found.push_back(marker);
    }
    return found;
}

void ExtinctionRouteViewController::onExtinctionBt(ExtinctionButton& marker)
{
    const ExtinctionRouteViewControllerStyle& s = extinctionRouteViewControllerStyle();
    auto card = std::make_shared<ExtinctionViewController>(marker.extinctionItem());
    const std::weak_ptr<ExtinctionRouteViewController> weak = sharedAs<ExtinctionRouteViewController>();
    card->setOnURL([weak](ExtinctionItemPtr extinction) {
        if (auto self = weak.lock())
            self->openInfo(extinction);
    });
    // Each tap replaces popover_ with a new popover.
    popover_ = std::make_shared<platform::PopoverController>(card);
    popover_->setPopoverContentSize(card->view()->bounds().size());
    // The anchor is given in mapView_ coordinates. A marker centred on (500, 300) has the frame
    // (478, 278, 44, 44), which moves to (478, 289, 44, 44).
    popover_->presentPopoverFromRect(marker.frame().translated(0, s.cardBelowMarker), mapView_.get(),
                                     platform::PopoverArrowDirection::Any, true);
}

void ExtinctionRouteViewController::openInfo(const ExtinctionItemPtr& extinction)
{
    const ExtinctionRouteViewControllerStyle& s = extinctionRouteViewControllerStyle();
    // The popover goes away at once, before the panel appears.
    if (popover_)
        popover_->dismissPopoverAnimated(false);
    if (!extinction)
        return;
    auto panel = std::make_shared<ExhibitInfoViewController>(s.webLayout, extinction->name());
    const std::weak_ptr<ExtinctionRouteViewController> weak = sharedAs<ExtinctionRouteViewController>();
    panel->setOnClose([weak] {
        auto self = weak.lock();
        if (self && self->onCloseInfo_)
            self->onCloseInfo_();
    });
    // Child containment order: add the child, add its view, then call
    // didMoveToParentViewController.
    addChildViewController(panel);
    auto panelView = panel->view();
    // The panel's frame moves up by the 110-point top bar, for example from y 0 to y -110, so it
    // lines up with the window while its content lies over the map.
    panelView->setFrame(panelView->frame().translated(0, -s.topBar));
    view()->addSubview(panelView);
    panel->didMoveToParentViewController(this);
    // Runs only after the panel is in place.
    if (onOpenInfo_)
        onOpenInfo_();
}
