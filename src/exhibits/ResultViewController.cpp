/*
 * Shows the result of a visual search as a chain of pop-in animations. The found exhibit's button
 * grows in at the centre, then a white circle grows around it. After that, the action buttons come
 * out one by one on the circle: locate, story (only when the exhibit has one), info, then catalog.
 * A chain moves on in one of two ways: the stop callback of a named animation leads into
 * animationDidStop, or a delayed member call comes through after. When the catalog finds related
 * exhibits, the buttons and circle shrink in reverse and the related exhibits fly out on a ring
 * picture. Tapping any exhibit moves it to the centre and restarts the chain from the circle. Four
 * held requests are cancelled when replaced and on disappearance, and every callback holds only a
 * weak reference to the page.
 */
#include "exhibits/ResultViewController.h"

#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ExhibitsCommon.h"

#include "app/GlowLabel.h"
#include "app/PublicMethod.h"
#include "service/DataManager.h"

#include "platform/Clock.h"
#include "platform/NavigationController.h"
#include "platform/ProgressHUD.h"
#include "platform/Window.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <vector>

// Warnings and worse are on by default; only onStoryBt writes to it.
Q_LOGGING_CATEGORY(lcResult, "museum.exhibits.result", QtWarningMsg)

namespace {

// Angles in degrees, clockwise from the x axis (-90 is straight up).
struct ResultViewControllerStyle {
    // menuAngle_ takes one of these two values. Info sits at menuAngle_-90, catalog at
    // 2*menuAngle_-90 and story at 3*menuAngle_-90, with locate fixed at -90. With a story (90)
    // that gives info at 0, catalog at 90 and story at 180. Without one (120) it gives info at 30
    // and catalog at 150, so the three buttons are evenly spaced.
    double withStory = 90; // spacing of the action buttons
    double withoutStory = 120;
    double locateRadius = 231;
    double menuRadius = 221;
    double locateAngle = -90;
    // Its radius, 462/2 = 231, equals locateRadius, so the locate button's centre lies on the
    // circle's line.
    QSizeF animationRing{462, 462};
    double ringBorder = 2;
    QString ringPicture = QStringLiteral("ring.png");
    double relationRadius = 221;

    // Every pop runs popDuration seconds, between full size and popFrom times full size.
    double popDuration = 0.3;
    double popFrom = 0.3;
    platform::TimingFunction enlargeCurve{0.8, 2.0, 1.0, 1.0};
    platform::TimingFunction shrinkCurve{0.2, -2.0, 1.0, 1.0};
    double step = 0.1;     // between the steps of a chain
    double ringStep = 0.2; // from the information button's shrink to the circle's
    double relationStep = 0.25;
    double ringGrow = 0.3;
    // Related button i of n waits i*spread/n seconds before flying out. For n = 4 the waits are 0,
    // 0.1875, 0.375 and 0.5625.
    double spread = 0.75; // the related exhibits start within this
    double flyOut = 0.25;
    double fade = 0.25;
    double toCentre = 0.5;

    // Shown when the exhibit's specimen id is nil.
    QString noStory = QStringLiteral("没有标本背后的故事");
    // Shown when the located position has a nil floor code.
    QString notOnDisplay = QStringLiteral("展品尚未公开展出");
    // Shown when the catalog's relation load fails or returns an empty list.
    QString noRelation = QStringLiteral("没有找到关联展品");
    double messageDuration = 2.0;
    // The layout name handed to the info panel.
    QString panelLayout = QStringLiteral("ExhibitInfoViewController");

    // The names the chains continue by.
    QString exhibitShown = QStringLiteral("ExhibitBt");
    // The two "shown" names move the chain on (exhibit to circle, circle to locate). Each "Hide"
    // name removes its element and clears its member.
    QString ringShown = QStringLiteral("Ring");
    QString locateHidden = QStringLiteral("LocateBtHide");
    QString storyHidden = QStringLiteral("StoryBtHide");
    QString infoHidden = QStringLiteral("InfoBtHide");
    QString catalogHidden = QStringLiteral("CatalogBtHide");
    QString ringHidden = QStringLiteral("RingHide");
};

const ResultViewControllerStyle& resultViewControllerStyle()
{
    static const ResultViewControllerStyle s;
    return s;
}

// The scale that elements pop from and shrink to.
QTransform popScale()
{
    return QTransform::fromScale(resultViewControllerStyle().popFrom, resultViewControllerStyle().popFrom);
}

// Requests of the result show their overlay over it.
DataRequestPtr startOver(DataRequestPtr request, const std::shared_ptr<platform::View>& view)
{
    // Every result request goes through here: cached, its overlay over the given view, and
    // started. The request is returned so that the caller can hold it and cancel it later.
    request->setCache(true);
    request->setHudSuperView(view);
    request->startAsynchronous();
    return request;
}

// One factory is shared by all instances; while it is empty, onStoryBt logs a warning and opens
// nothing.
ResultViewController::StoryPageFactory& storyPage()
{
    static ResultViewController::StoryPageFactory make;
    return make;
}

// Only information buttons carry an exhibit. For any other sender the handlers get null and do
// nothing.
ExhibitItemPtr exhibitOf(const platform::Control& sender)
{
    if (auto* info = dynamic_cast<const InfoButton*>(&sender))
        return info->exhibitItem();
    return nullptr;
}

} // namespace

// Replaces the factory for every result page, including pages already open.
void ResultViewController::registerStoryPage(StoryPageFactory make) { storyPage() = std::move(make); }

ResultViewController::ResultViewController(ExhibitItemPtr exhibitItem)
    : exhibitItem_(std::move(exhibitItem))
{}

// Before the view is loaded, this is (0, 0), and every position built on it would be too.
QPointF ResultViewController::centre() const { return viewIfLoaded() ? viewIfLoaded()->center() : QPointF(); }

QPointF ResultViewController::onCircle(double degrees, double radius) const
{
    // Single precision, as the positions were always computed.
    const float radians = float(degrees) * float(M_PI) / 180.0f;
    const QPointF c = centre();
    // For example, -90 degrees at radius 231 gives a point 231 above the centre. Because of the
    // float rounding, its x offset is tiny rather than exactly zero.
    return {c.x() + radius * double(std::cos(radians)), c.y() + radius * double(std::sin(radians))};
}

void ResultViewController::after(double seconds, void (ResultViewController::*step)())
{
    // A page destroyed before the delay ends skips the step.
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    platform::performAfterDelay(seconds, weak, [weak, step] {
        if (auto self = weak.lock())
            ((*self).*step)();
    });
}

// Gives the related buttons in ring order, starting from the top and going clockwise. Buttons that
// are gone, the central button, and buttons already taken out of the view after a fade are all
// skipped.
std::vector<std::shared_ptr<ExhibitButton>> ResultViewController::relatedButtons() const
{
    std::vector<std::shared_ptr<ExhibitButton>> buttons;
    if (!viewIfLoaded())
        return buttons;
    for (const auto& weak : ringOrder_) {
        auto button = weak.lock();
        if (button && button != exhibitBt_ && button->superview() == viewIfLoaded())
            buttons.push_back(button);
    }
    return buttons;
}

void ResultViewController::viewDidLoad()
{
    // The host's content area is the background.
    view()->setBackgroundColor(Qt::transparent);
}

void ResultViewController::viewDidAppear(bool animated)
{
    (void)animated;
    // Runs on every appearance, but the exhibitBt_ guard lets the chain start only once.
    showIntrouceWihtExhibitItem();
}

void ResultViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // Delayed steps and running animations go on.
    for (DataRequestPtr* request : {&requestRelation_, &requestDetail_, &requestStory_, &requestInfo_})
        exhibits::cancelRequest(*request);
}

void ResultViewController::showIntrouceWihtExhibitItem()
{
    if (exhibitBt_)
        return;
    // The first exhibit is recorded as the visual search's exhibit before it is shown.
    ExhibitItem::storeVisualSearchExhibitItem(exhibitItem_);
    auto button = makeExhibitButton(exhibitItem_);
    view()->addSubview(button);
    showExhibitBt(button, true);
}

std::shared_ptr<ExhibitButton> ResultViewController::makeExhibitButton(const ExhibitItemPtr& item)
{
    auto button = std::make_shared<ExhibitButton>(item);
    button->setCenter(centre());
    // The target is the icon inside the button; onExhibitBt finds the ExhibitButton as the icon's
    // superview.
    button->iconBt()->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                                [this](platform::Control& sender) { onExhibitBt(sender); });
    button->showImage();
    return button;
}

std::shared_ptr<InfoButton>
ResultViewController::makeInfoButton(int type, void (ResultViewController::*action)(platform::Control&), double degrees,
                                     double radius)
{
    // The exhibit is the current central one once there is one, so buttons rebuilt after a tap act
    // on the tapped exhibit.
    auto button = std::make_shared<InfoButton>(type, exhibitBt_ ? exhibitBt_->exhibitItem() : exhibitItem_);
    button->setCenter(onCircle(degrees, radius));
    button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                      [this, action](platform::Control& sender) { (this->*action)(sender); });
    view()->addSubview(button);
    return button;
}

void ResultViewController::showExhibitBt(const std::shared_ptr<ExhibitButton>& button, bool enlarge)
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    exhibitBt_ = button;
    const auto& item = button->exhibitItem();
    // Fixed each time an exhibit becomes central, before any action button is placed, since all of
    // their angles derive from it.
    menuAngle_ = item && item->haveStory() ? s.withStory : s.withoutStory;
    // After a move back to the centre the button needs no pop of its own; the chain goes straight
    // to the circle.
    if (enlarge)
        aniEnlarge(*button, s.exhibitShown);
    else
        after(s.step, &ResultViewController::showRing);
}

void ResultViewController::aniEnlarge(platform::View& view, const QString& name)
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    platform::BasicAnimation enlarge(QStringLiteral("transform"));
    enlarge.setFromValue(popScale());
    enlarge.setToValue(QTransform());
    enlarge.setDuration(s.popDuration);
    enlarge.setTimingFunction(s.enlargeCurve);
    // Without a name the animation is keyed "enlarge" and has no stop callback, so nothing follows
    // it. The callers then continue the chain with after instead.
    if (!name.isEmpty()) {
        const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
        enlarge.setOnStop([weak, name](bool finished) {
            if (auto self = weak.lock())
                self->animationDidStop(name, finished);
        });
    }
    // Adding under an existing key replaces the running animation on that view.
    view.addAnimation(name.isEmpty() ? QStringLiteral("enlarge") : name, enlarge);
}

void ResultViewController::aniShrink(platform::View& view, const QString& name)
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    platform::BasicAnimation shrink(QStringLiteral("transform"));
    shrink.setFromValue(QTransform());
    shrink.setToValue(popScale());
    shrink.setDuration(s.popDuration);
    shrink.setTimingFunction(s.shrinkCurve);
    // It keeps its end state until the element is removed.
    shrink.setFillMode(platform::FillMode::Forwards);
    // The view stays at the small scale until animationDidStop removes it under the matching
    // "Hide" name.
    shrink.setRemovedOnCompletion(false);
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    shrink.setOnStop([weak, name](bool finished) {
        if (auto self = weak.lock())
            self->animationDidStop(name, finished);
    });
    view.addAnimation(name, shrink);
}

void ResultViewController::animationDidStop(const QString& name, bool finished)
{
    (void)finished;
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    // The member is cleared before removal, so a second stop under the same name finds null and
    // does nothing.
    const auto drop = [](auto& element) {
        if (auto gone = std::exchange(element, nullptr))
            gone->removeFromSuperview();
    };
    // The finished flag is ignored: an interrupted animation still moves the chain on or removes
    // its element.
    if (name == s.exhibitShown)
        after(s.step, &ResultViewController::showRing);
    else if (name == s.ringShown)
        after(s.step, &ResultViewController::showLocateBt);
    else if (name == s.locateHidden)
        drop(locateBt_);
    else if (name == s.storyHidden)
        drop(storyBt_);
    else if (name == s.infoHidden)
        drop(infoBt_);
    else if (name == s.catalogHidden)
        drop(catalogBt_);
    else if (name == s.ringHidden)
        drop(animationRing_);
}

void ResultViewController::showRing()
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    // The circle is built once and reused when the chain runs again after a tap.
    if (!animationRing_) {
        animationRing_ = std::make_shared<platform::View>(QRectF(QPointF(0, 0), s.animationRing));
        animationRing_->setCenter(centre());
        animationRing_->setBorderWidth(s.ringBorder);
        animationRing_->setBorderColor(Qt::white);
        animationRing_->setCornerRadius(s.animationRing.width() / 2);
        // A circle only: the exhibits inside it stay within reach.
        animationRing_->setUserInteractionEnabled(false);
        view()->addSubview(animationRing_);
    }
    // Clears the held shrink so the same circle can pop again from popFrom.
    animationRing_->removeAllAnimations();
    aniEnlarge(*animationRing_, s.ringShown);
}

void ResultViewController::hideRing()
{
    if (!animationRing_)
        return;
    aniShrink(*animationRing_, resultViewControllerStyle().ringHidden);
    // Fetches the related exhibits again, relationStep seconds after the circle starts to shrink.
    after(resultViewControllerStyle().relationStep, &ResultViewController::showRelationView);
}

void ResultViewController::showLocateBt()
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    // Existing buttons are reused and popped again, for instance when the central exhibit is
    // tapped while the buttons are out.
    if (!locateBt_)
        locateBt_ =
            makeInfoButton(InfoButton::LocateType, &ResultViewController::onLocateBt, s.locateAngle, s.locateRadius);
    aniEnlarge(*locateBt_, {});
    after(s.step, &ResultViewController::showStoryBt);
}

void ResultViewController::hideLocateBt()
{
    if (!locateBt_)
        return;
    aniShrink(*locateBt_, resultViewControllerStyle().locateHidden);
    // The hide chain runs in this order: catalog, locate, story, info, circle, and then the
    // related exhibits.
    after(resultViewControllerStyle().step, &ResultViewController::hideStoryBt);
}

void ResultViewController::showStoryBt()
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    // Without a story there is no story button, so the chain goes straight on to info.
    if (menuAngle_ != s.withStory) {
        showInfoBt();
        return;
    }
    if (!storyBt_)
        storyBt_ =
            makeInfoButton(InfoButton::StoryType, &ResultViewController::onStoryBt, 3 * menuAngle_ - 90, s.menuRadius);
    aniEnlarge(*storyBt_, {});
    after(s.step, &ResultViewController::showInfoBt);
}

void ResultViewController::hideStoryBt()
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    // In the same way, the hide chain skips straight to info.
    if (menuAngle_ != s.withStory) {
        hideInfoBt();
        return;
    }
    if (!storyBt_)
        return;
    aniShrink(*storyBt_, s.storyHidden);
    after(s.step, &ResultViewController::hideInfoBt);
}

void ResultViewController::showInfoBt()
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    if (!infoBt_)
        infoBt_ = makeInfoButton(InfoButton::InfoType, &ResultViewController::onInfoBt, menuAngle_ - 90, s.menuRadius);
    aniEnlarge(*infoBt_, {});
    after(s.step, &ResultViewController::showCatalogBt);
}

void ResultViewController::hideInfoBt()
{
    if (!infoBt_)
        return;
    aniShrink(*infoBt_, resultViewControllerStyle().infoHidden);
    // Waits ringStep seconds rather than step before the circle goes.
    after(resultViewControllerStyle().ringStep, &ResultViewController::hideRing);
}

void ResultViewController::showCatalogBt()
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    if (!catalogBt_)
        catalogBt_ = makeInfoButton(InfoButton::CatalogType, &ResultViewController::onCatalogBt, 2 * menuAngle_ - 90,
                                    s.menuRadius);
    // The last of the show chain; nothing follows it.
    aniEnlarge(*catalogBt_, {});
}

void ResultViewController::hideCatalogoBt()
{
    if (!catalogBt_)
        return;
    aniShrink(*catalogBt_, resultViewControllerStyle().catalogHidden);
    // Starts the hide chain only after onCatalogBt has found related exhibits.
    after(resultViewControllerStyle().step, &ResultViewController::hideLocateBt);
}

void ResultViewController::onCatalogBt(platform::Control& sender)
{
    (void)sender;
    // A second tap cancels the first load. The watch lets the callback tell that its load was
    // cancelled and ignore the result.
    exhibits::cancelRequest(requestRelation_);
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    const exhibits::CancelWatch watch;
    requestRelation_ = watch.watch(DataManager::loadRelationWithExhibit(
        exhibitBt_->exhibitItem(), [weak, watch](QList<ExhibitItemPtr> related, bool ok) {
            auto self = weak.lock();
            if (!self || watch.cancelled())
                return;
            // Only a successful, non-empty result takes the buttons away; otherwise they stay and
            // the message shows.
            if (ok && !related.isEmpty())
                self->hideCatalogoBt();
            else
                self->showMessage(resultViewControllerStyle().noRelation);
        }));
    startOver(requestRelation_, view());
}

void ResultViewController::showRelationView()
{
    // Replaces the catalog's request; this second load has no cancel watch.
    exhibits::cancelRequest(requestRelation_);
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    requestRelation_ = startOver(DataManager::loadRelationWithExhibit(exhibitBt_->exhibitItem(),
                                                                      [weak](QList<ExhibitItemPtr> related, bool ok) {
                                                                          auto self = weak.lock();
                                                                          // Nothing to show leaves the centre alone:
                                                                          // a tap on it brings the buttons back.
                                                                          if (self && ok && !related.isEmpty())
                                                                              self->showRelations(related);
                                                                      }),
                                 view());
}

void ResultViewController::showRelations(const QList<ExhibitItemPtr>& related)
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    // Each showing replaces the ring picture. The one left invisible by a previous tap goes here.
    if (auto old = std::exchange(ring_, nullptr))
        old->removeFromSuperview();
    const platform::Image picture = platform::Image::named(s.ringPicture);
    ring_ = std::make_shared<platform::ImageView>(QRectF(QPointF(0, 0), picture.size()));
    ring_->setImage(picture);
    ring_->setCenter(centre());
    ring_->setUserInteractionEnabled(false);
    // The ring picture lies below the central button, and the related buttons are later stacked
    // above the ring.
    view()->insertSubviewBelow(ring_, exhibitBt_.get());
    ring_->setAlpha(1);
    ring_->setTransform(popScale());

    auto ring = ring_;
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    platform::View::animate(
        s.ringGrow, 0, {}, [ring] { ring->setTransform(QTransform()); },
        [weak, ring, related](bool) {
            auto self = weak.lock();
            // The buttons are placed only if this ring is still the current one, so a later
            // showing makes an earlier grow do nothing.
            if (!self || self->ring_ != ring)
                return;
            const ResultViewControllerStyle& s = resultViewControllerStyle();
            const int n = int(related.size());
            // n is at least 1, since both callers require a non-empty list. With n = 4 the angles
            // are -90, 0, 90 and 180: the first exhibit at the top, then clockwise.
            const float step = 360.0f / float(n);
            platform::AnimationOptions linear;
            linear.curve = platform::AnimationCurve::Linear;
            struct Placed {
                std::shared_ptr<ExhibitButton> button;
                QPointF place;
                double delay;
            };
            std::vector<Placed> placed;
            self->ringOrder_.clear();
            // The screen's edge (its white rim left in sight), in the result's
            // points.
            const double bottom =
                (self->view()->window()
                     ? self->view()->convertPointFromView(QPointF(0, platform::Window::kHeight), nullptr).y()
                     : self->view()->bounds().bottom()) -
                GlowLabel::kGlowOffset;
            for (int i = 0; i < n; ++i) {
                // Each button is made at the centre and flies out to its place after its own
                // delay.
                auto button = self->makeExhibitButton(related[i]);
                QPointF place = self->onCircle(double(step * float(i)) - 90, s.relationRadius);
                // The one at the foot of the ring rises until the names that
                // hang below its circle end above the screen's edge, which
                // they passed there.
                const double below = button->latinLabel()->frame().bottom() - button->bounds().center().y();
                // Only a place low enough for the names to cross the edge moves; all the others
                // keep their spot on the ring.
                place.setY(std::min(place.y(), bottom - below));
                placed.push_back({button, place, i * s.spread / n});
                self->ringOrder_.push_back(button);
            }
            // A button's names hang below its circle, over the circle of the
            // neighbour below it on the ring: the higher a button stands, the
            // nearer the top it lies, so that every name is read whole.
            std::stable_sort(placed.begin(), placed.end(),
                             [](const Placed& a, const Placed& b) { return a.place.y() > b.place.y(); });
            const platform::View* below = ring.get();
            for (const Placed& p : placed) {
                self->view()->insertSubviewAbove(p.button, below);
                below = p.button.get();
                platform::View::animate(s.flyOut, p.delay, linear,
                                        [button = p.button, place = p.place] { button->setCenter(place); });
            }
        });
}

void ResultViewController::onExhibitBt(platform::Control& sender)
{
    // Both the central and the related exhibits come here. The sender is the icon, whose superview
    // is the ExhibitButton.
    auto button = std::dynamic_pointer_cast<ExhibitButton>(sender.superview() ? sender.superview()->sharedView()
                                                                              : std::shared_ptr<platform::View>());
    if (!button)
        return;
    exhibits::cancelRequest(requestDetail_);
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    const std::weak_ptr<ExhibitButton> chosen = button;
    requestDetail_ =
        startOver(DataManager::loadExhibitDetailWithExhibit(button->exhibitItem(),
                                                            [weak, chosen](ExhibitItemPtr detail, bool ok) {
                                                                auto self = weak.lock();
                                                                auto button = chosen.lock();
                                                                // A failed load, an empty detail, or a button
                                                                // removed in the meantime leaves the screen
                                                                // unchanged.
                                                                if (!self || !button || !ok || !detail)
                                                                    return;
                                                                button->setExhibitItem(detail);
                                                                self->showRelationWithExhibitButton(button);
                                                            }),
                  view());
}

void ResultViewController::showRelationWithExhibitButton(const std::shared_ptr<ExhibitButton>& button)
{
    const ResultViewControllerStyle& s = resultViewControllerStyle();
    // The subviews are copied first, because removal at the end of each fade changes the view's
    // list.
    for (const auto& sub : std::vector<std::shared_ptr<platform::View>>(view()->subviews())) {
        auto other = std::dynamic_pointer_cast<ExhibitButton>(sub);
        if (!other || other == button)
            continue;
        platform::View::animate(
            s.fade, [other] { other->setAlpha(0); }, [other](bool) { other->removeFromSuperview(); });
    }
    // The ring picture stays, unseen, until the next showing replaces it.
    if (auto ring = ring_)
        platform::View::animate(s.fade, [ring] { ring->setAlpha(0); });

    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    // Once the button reaches the centre, it becomes the central button and the chain starts again
    // from the circle.
    exhibitBtToCenter(button, s.toCentre, [weak, button] {
        auto self = weak.lock();
        if (!self)
            return;
        self->showExhibitBt(button, false);
        // The chosen exhibit becomes the recorded visual search exhibit.
        ExhibitItem::storeVisualSearchExhibitItem(button->exhibitItem());
    });
}

void ResultViewController::exhibitBtToCenter(const std::shared_ptr<ExhibitButton>& button, double aniDur,
                                             std::function<void()> complete)
{
    const QPointF c = centre();
    platform::View::animate(
        aniDur, [button, c] { button->setCenter(c); },
        [complete = std::move(complete)](bool) {
            if (complete)
                complete();
        });
}

void ResultViewController::onStoryBt(platform::Control& sender)
{
    const ExhibitItemPtr exhibit = exhibitOf(sender);
    if (!exhibit)
        return;
    // A nil specimen id makes no request. The message goes on the key window for messageDuration
    // seconds and is then removed.
    if (exhibit->sepicmenId().isNil()) {
        if (auto* key = platform::Window::keyWindow()) {
            auto hud = platform::ProgressHUD::showHUDAddedTo(key->sharedView(), true);
            hud->setLabelText(resultViewControllerStyle().noStory);
            hud->setRemoveFromSuperViewOnHide(true);
            hud->hide(true, resultViewControllerStyle().messageDuration);
        }
        return;
    }
    exhibits::cancelRequest(requestStory_);
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    requestStory_ = startOver(DataManager::loadSpecimenWithSpecimenId(
                                  exhibit->sepicmenId(),
                                  [weak, exhibit](SpecimenItemPtr specimen, bool ok) {
                                      auto self = weak.lock();
                                      auto* navigation = self ? self->navigationController() : nullptr;
                                      if (!navigation || !ok || !specimen)
                                          return;
                                      if (!storyPage()) {
                                          qCWarning(lcResult) << "no story page is registered; nothing opens";
                                          return;
                                      }
                                      // The story page receives a point whose id is the exhibit's
                                      // info id, related to the loaded specimen's id, with the
                                      // specimen type.
                                      auto point = std::make_shared<InfoItem>();
                                      point->setSid(exhibit->infoId());
                                      point->setRelationId(specimen->sid());
                                      point->setType(InfoItem::SpecimenType);
                                      navigation->pushViewController(storyPage()(point, specimen), true);
                                  }),
                              view());
}

void ResultViewController::onLocateBt(platform::Control& sender)
{
    const ExhibitItemPtr exhibit = exhibitOf(sender);
    // Without a locate handler the tap does nothing. The handler is checked again in the callback,
    // because it can be cleared while the load runs.
    if (!onLocateBt_ || !exhibit)
        return;
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    DataManager::loadExhibitPositionWithExhibit(exhibit, [weak, exhibit](InfoItemPtr position, bool ok) {
        auto self = weak.lock();
        if (!self || !ok || !position)
            return;
        // The position takes the exhibit's names and icon before it is handed on.
        position->setTitle(exhibit->name());
        position->setRelevanceName(exhibit->englishName());
        position->setIconPath(exhibit->iconPath());
        if (position->floorCode().isNil())
            self->showMessage(resultViewControllerStyle().notOnDisplay);
        else if (self->onLocateBt_)
            self->onLocateBt_(position);
    });
}

void ResultViewController::onInfoBt(platform::Control& sender)
{
    const ExhibitItemPtr exhibit = exhibitOf(sender);
    if (!exhibit)
        return;
    exhibits::cancelRequest(requestInfo_);
    const std::weak_ptr<ResultViewController> weak = sharedAs<ResultViewController>();
    requestInfo_ = startOver(
        DataManager::loadExhibitDetailWithExhibit(exhibit,
                                                  [weak](ExhibitItemPtr detail, bool ok) {
                                                      auto self = weak.lock();
                                                      // The panel is added to the page's parent and over
                                                      // the parent's view. A page with no parent opens
                                                      // nothing.
                                                      auto* host = self ? self->parentViewController() : nullptr;
                                                      if (!host || !ok || !detail)
                                                          return;
                                                      auto panel = std::make_shared<ExhibitInfoViewController>(
                                                          resultViewControllerStyle().panelLayout, detail, nullptr);
                                                      host->addChildViewController(panel);
                                                      host->view()->addSubview(panel->view());
                                                      panel->didMoveToParentViewController(host);
                                                  }),
        view());
}

// Every short message of the page shows over its own view through this call, except the missing
// story, which goes on the key window.
void ResultViewController::showMessage(const QString& text) { PublicMethod::HUDOnlyLabelForView(view(), text); }
