/*
 * Shows the study sheets on a wheel carousel. This class is both the carousel's data source and
 * its delegate. Each appearance hides the wheel, cancels any earlier request and asks for the
 * signed-in user's sheets. learnBookItemsLoaded stores them in datas_, reloads the wheel and fades
 * it in once the visible card pictures are decoded. viewForItemAtIndex wraps a tagged
 * PugongyingView in each item; cardOf finds it again for the shine and decode steps.
 * itemTransformForOffset places the items on a circle and calls back into valueForOption. A card
 * tap pushes the question list or, with no user, presents sign-in.
 */
#include "study/LearnBookViewController.h"

#include "study/PugongyingView.h"
#include "study/QuestionListViewController.h"
#include "study/StudyCommon.h"

#include "app/DecodeAhead.h"
#include "app/SignIn.h"
#include "service/DataManager.h"

#include "platform/NavigationController.h"

#include <QLoggingCategory>
#include <QtMath>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcLearnBook, "museum.study.learnbook", QtWarningMsg)

namespace {

// The sheet carousel, in points.
struct LearnBookViewControllerStyle {
    QColor background = study::kPaper;
    // The carousel starts 110 points down and fills the 1024 x 658 area below that.
    QRectF carousel{0, 110, 1024, 658};
    QRectF item{0, 0, 267, 490};
    // Tag of the card inside each wrapper item view, used by cardOf.
    int cardTag = 1;
    double spacingFactor = 1.5; // times the carousel's default
    double fadeMin = -0.5;
    double fadeMax = 0.5;
    // With fadeMin and fadeMax, returned to the carousel for its fading options.
    double fadeRange = 3.0;
    double minCount = 12; // items the wheel is laid out for, at least
    double maxCount = 30; // and at most
    // Divisor in the scale formula: the larger it is, the slower the items shrink with their
    // offset.
    double shrink = 3.0;  // the farther from the centre, the smaller
    double fadeIn = 0.25; // seconds
};

const LearnBookViewControllerStyle& learnBookViewControllerStyle()
{
    static const LearnBookViewControllerStyle s;
    return s;
}

PugongyingView* cardOf(const std::shared_ptr<platform::View>& item)
{
    // Returns nullptr for a null item, or when the view with the tag is missing or is not a
    // PugongyingView.
    return item ? dynamic_cast<PugongyingView*>(item->viewWithTag(learnBookViewControllerStyle().cardTag).get())
                : nullptr;
}

} // namespace

LearnBookViewController::LearnBookViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

// Cancels any pending sheet request whose callback could still arrive.
LearnBookViewController::~LearnBookViewController() { study::cancelRequest(request_); }

void LearnBookViewController::viewDidLoad()
{
    auto root = view();
    root->setBackgroundColor(learnBookViewControllerStyle().background);
    carousel_ = std::make_shared<platform::Carousel>(learnBookViewControllerStyle().carousel);
    auto self = sharedAs<LearnBookViewController>();
    // Both hooks point at this controller through weak pointers.
    carousel_->setDataSource(std::weak_ptr<platform::CarouselDataSource>(self));
    carousel_->setDelegate(std::weak_ptr<platform::CarouselDelegate>(self));
    root->addSubview(carousel_);
}

void LearnBookViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
    // Hidden again on every appearance, and shown only after the sheets load and their pictures
    // decode.
    carousel_->setAlpha(0);
    // The sheets are fetched each time the screen appears.
    loadLearnBookItems();
}

void LearnBookViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    study::cancelRequest(request_);
}

void LearnBookViewController::configNavigationBar() { study::installBackButton(*this); }

void LearnBookViewController::loadLearnBookItems()
{
    // Cancels any request still pending, so a late answer cannot overwrite a newer one.
    study::cancelRequest(request_);
    const std::weak_ptr<LearnBookViewController> weak = sharedAs<LearnBookViewController>();
    request_ =
        study::startRequest(DataManager::loadLearnBookItemsWithUser(DataManager::getUser(),
                                                                    [weak](QList<LearnBookItemPtr> sheets, bool ok) {
                                                                        if (auto self = weak.lock())
                                                                            self->learnBookItemsLoaded(sheets, ok);
                                                                    }),
                            view());
}

void LearnBookViewController::learnBookItemsLoaded(const QList<LearnBookItemPtr>& sheets, bool ok)
{
    // Only a successful, non-empty answer replaces datas_. A failure or an empty list keeps the
    // sheets already held.
    if (ok && !sheets.isEmpty()) {
        datas_ = sheets;
        carousel_->setType(platform::CarouselType::Custom);
        carousel_->reloadData();
    } else if (datas_.isEmpty()) {
        return; // nothing to show: the wheel stays transparent
    }
    // A failed reload shows the sheets already there again. The wheel fades
    // in once the pictures of its cards are decoded: drawn first, a dozen of
    // them took a frame of 20-90 ms CPU each in the first opening.
    std::vector<platform::Image> pictures;
    // Only the visible items are decoded; the others decode when they are drawn.
    for (const auto& item : carousel_->visibleItemViews()) {
        if (PugongyingView* card = cardOf(item)) {
            pictures.push_back(card->topImageView()->image());
            pictures.push_back(card->bottomButton()->imageForState(platform::ControlState::Normal));
        }
    }
    const std::weak_ptr<LearnBookViewController> weak = sharedAs<LearnBookViewController>();
    // The wheel fades in over 0.25 s once decoding finishes, unless the screen is already gone.
    decodeAhead(std::move(pictures), [weak] {
        if (auto self = weak.lock())
            platform::View::animate(learnBookViewControllerStyle().fadeIn, [self] { self->carousel_->setAlpha(1); });
    });
}

int LearnBookViewController::numberOfItemsInCarousel(platform::Carousel& carousel)
{
    (void)carousel;
    return int(datas_.size());
}

std::shared_ptr<platform::View> LearnBookViewController::viewForItemAtIndex(platform::Carousel& carousel, int index,
                                                                            std::shared_ptr<platform::View> reusingView)
{
    (void)carousel;
    // A new item view gets its wrapper and card only once; a reused view keeps its card and gets
    // only the new sheet.
    if (!reusingView) {
        reusingView = std::make_shared<platform::View>(learnBookViewControllerStyle().item);
        reusingView->setBackgroundColor(Qt::transparent);
        auto card = std::make_shared<PugongyingView>(reusingView->bounds(), 0);
        card->setTag(learnBookViewControllerStyle().cardTag);
        const std::weak_ptr<LearnBookViewController> weak = sharedAs<LearnBookViewController>();
        card->setWillShowQuestion([weak](LearnBookItemPtr sheet) {
            if (auto self = weak.lock())
                self->showQuestion(sheet);
        });
        reusingView->addSubview(card);
    }
    // Out-of-range indices leave the card showing its earlier sheet.
    if (auto* card = cardOf(reusingView); card && index >= 0 && index < datas_.size())
        card->setItem(datas_[index]);
    return reusingView;
}

QMatrix4x4 LearnBookViewController::itemTransformForOffset(platform::Carousel& carousel, double offset,
                                                           const QMatrix4x4& base)
{
    using platform::CarouselOption;
    const LearnBookViewControllerStyle& s = learnBookViewControllerStyle();
    const double w = carousel.itemWidth();
    const double spacing = valueForOption(carousel, CarouselOption::Spacing, 1.0);
    const double width = carousel.bounds().width();
    const double placeholders = 0;
    // The wheel is laid out for at least 12 items, so that a few sheets stand
    // side by side rather than around a small circle.
    const double count = std::min(std::max(std::ceil(width / (spacing * w)) * M_PI, s.minCount), s.maxCount);
    // The circle is divided among the sheets, up to the count: with 20 sheets n is 12, with 5
    // sheets n is 5.
    const double n = std::min(datas_.size() + placeholders, count);
    const double arc = valueForOption(carousel, CarouselOption::Arc, 2 * M_PI);
    // The radius makes neighbours one spacing apart. For n 12: 200.25 / tan(15°) is about 747.
    const double radius = valueForOption(carousel, CarouselOption::Radius,
                                         std::max(spacing * w / 2, (spacing * w / 2) / std::tan(arc / 2 / n)));
    // An offset of one item turns the wheel by arc / n, which is 30° when n is 12.
    const double angle = valueForOption(carousel, CarouselOption::Angle, offset / n * arc);
    // Scale 1 at the centre. At offset 1 it is 1 / (1 + (√2 − 1) / 3), about 0.879.
    const double k = 1 / (1 + (std::sqrt(offset * offset + 1) - 1) / s.shrink);
    QMatrix4x4 transform = base;
    // Moves the item around the circle and back from the front. At offset 1, with radius 747 and n
    // 12, x is about 374 and z about −100.
    transform.translate(float(radius * std::sin(angle)), 0, float(radius * std::cos(angle) - radius));
    transform.scale(float(k), float(k), 1);
    return transform;
}

double LearnBookViewController::valueForOption(platform::Carousel& carousel, platform::CarouselOption option,
                                               double value)
{
    (void)carousel;
    using platform::CarouselOption;
    const LearnBookViewControllerStyle& s = learnBookViewControllerStyle();
    switch (option) {
    // The wheel always wraps around.
    case CarouselOption::Wrap:
        return 1.0;
    // Widens the spacing the carousel offers: 1.0 becomes 1.5.
    case CarouselOption::Spacing:
        return value * s.spacingFactor;
    case CarouselOption::FadeMin:
        return s.fadeMin;
    case CarouselOption::FadeMax:
        return s.fadeMax;
    case CarouselOption::FadeRange:
        return s.fadeRange;
    default:
        // Arc, Radius and Angle fall through unchanged, so itemTransformForOffset uses its own
        // computed defaults.
        return value;
    }
}

void LearnBookViewController::stopShine()
{
    // Cards stop shining as soon as the wheel is dragged or starts an animated scroll.
    for (const auto& item : carousel_->visibleItemViews()) {
        if (auto* card = cardOf(item))
            card->stopShine();
    }
}

void LearnBookViewController::carouselWillBeginDragging(platform::Carousel& carousel)
{
    (void)carousel;
    stopShine();
}

void LearnBookViewController::carouselWillBeginScrollingAnimation(platform::Carousel& carousel)
{
    (void)carousel;
    stopShine();
}

void LearnBookViewController::carouselDidEndScrollingAnimation(platform::Carousel& carousel)
{
    (void)carousel;
    // When the scroll animation ends, the cards now visible shine again.
    for (const auto& item : carousel_->visibleItemViews()) {
        if (auto* card = cardOf(item)) {
            card->startShine();
            qCDebug(lcLearnBook, "start----------");
        }
    }
}

void LearnBookViewController::showQuestion(const LearnBookItemPtr& sheet)
{
    auto* navigation = navigationController();
    // Without a navigation controller a tap does nothing.
    if (!navigation)
        return;
    // A sheet's question list opens only for a signed-in user. Anybody else gets the sign-in
    // screen.
    if (DataManager::getUser()) {
        navigation->pushViewController(
            std::make_shared<QuestionListViewController>(QStringLiteral("QuestionListViewController"), sheet), true);
    } else {
        app::signin::present(*this);
    }
}
