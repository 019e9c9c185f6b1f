/*
 * Draws the navigation controller's own top bar and keeps it in step with the values that screens
 * set. Each setter stores its value. Once initializeNavBar has run on the first appearance, the
 * setter also updates the bar's views at once; before that, initializeNavBar replays the stored
 * values. All geometry comes from one shared style. Titles change by cross-fading a fresh label
 * over the standing one, while area labels and the icon are made on the first value and removed
 * when it is cleared. The delegate callbacks record whether the root screen is being shown, and
 * that combines with the count of cover tokens to fade the area icon in or out.
 */
#include "app/CustomNavigationController.h"

#include "app/Help.h"

#include "platform/Font.h"
#include "platform/Window.h"

namespace {

// The top bar, in points of the 1024 x 768 screen.
struct CustomNavigationControllerStyle {
    QRectF bar{0, 0, 1024, 110};
    // The rule is the bar's last row of points (y 109, 1 high), a black line at 25% opacity.
    QRectF rule{0, 109, 1024, 1};
    QColor ruleColor = QColor::fromRgbF(0, 0, 0, 0.25);
    QString logo = QStringLiteral("logo.png");
    QPointF logoOrigin{25, 30};
    // Floor mark and floor name: sized to fit, placed by right edge and top.
    QPointF subTopTitleTopRight{910, 14};
    QPointF subBottomTitleTopRight{900, 75};
    platform::Font subBottomTitleFont = platform::Font::fontWithName(QStringLiteral("STHeitiTC-Medium"), 22);
    QColor subBottomTitleColor = Qt::black;
    double titleFade = 0.25; // seconds
    QSizeF areaName{200, 24};
    QPointF areaNameCenter{512, 40};
    platform::Font areaNameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 24);
    QSizeF areaEnName{200, 12};
    QPointF areaEnNameCenter{512, 64};
    platform::Font areaEnNameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 12);
    QSizeF areaIcon{71, 71};
    // With its centre at y 110, the bar's bottom edge, the 71-high icon spans y 74.5 to 145.5, so
    // half of it hangs below the bar.
    QPointF areaIconCenter{512, 110};
    QColor areaIconBackground = Qt::white;
    QSizeF barButton{44, 44};
    // Centred here, the 44 x 44 button spans x 943 to 987 and y 44 to 88.
    QPointF barButtonCenter{965, 66};
    // What every screen builds and hands over.
    QRectF screenBarButton{0, 0, 36, 28};
    double barButtonLineWidth = 3.0;
    QColor barButtonColor{206, 206, 206};
};

// A function-local static, built on the first call and shared by every controller.
const CustomNavigationControllerStyle& customNavigationControllerStyle()
{
    static const CustomNavigationControllerStyle s;
    return s;
}

// Example: the area name's 200 x 24 at centre (512, 40) gives the rect (412, 28, 200, 24).
QRectF centred(const QSizeF& size, const QPointF& center)
{
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

} // namespace

CustomNavigationController::CustomNavigationController(std::shared_ptr<platform::ViewController> root, QString nibName)
    : platform::NavigationController(std::move(root), std::move(nibName))
{}

// Undoes the setDelegate(this) of viewDidLoad.
CustomNavigationController::~CustomNavigationController() { setDelegate(nullptr); }

CustomNavigationController* CustomNavigationController::of(const platform::ViewController& screen)
{
    // The dynamic_cast yields null both when the screen has no navigation controller and when it
    // has one of another kind.
    return dynamic_cast<CustomNavigationController*>(screen.navigationController());
}

std::shared_ptr<platform::AnimatedBarButton>
CustomNavigationController::installBarButton(platform::ViewController& screen, platform::BarButtonStyle buttonStyle,
                                             std::function<void()> action, bool animated)
{
    const CustomNavigationControllerStyle& s = customNavigationControllerStyle();
    auto button = std::make_shared<platform::AnimatedBarButton>(s.screenBarButton);
    button->setButtonStyle(buttonStyle, animated);
    if (action) {
        // The target is a weak pointer to the screen, and the action is moved into the handler.
        // Without an action the button gets no target at all.
        button->addTarget(std::weak_ptr<void>(screen.weak_from_this()), platform::ControlEvent::TouchUpInside,
                          [action = std::move(action)](platform::Control&) { action(); });
    }
    button->setLineWidth(s.barButtonLineWidth);
    button->setLineColor(s.barButtonColor);
    // Without a custom controller the button is still returned, but it is shown nowhere.
    if (auto* navigation = of(screen))
        navigation->setBarButton(button);
    return button;
}

std::shared_ptr<platform::AnimatedBarButton>
CustomNavigationController::installBackButton(platform::ViewController& screen)
{
    // The navigation controller is looked up at tap time, so the pop acts on whichever stack shows
    // the screen then.
    return installBarButton(screen, platform::BarButtonStyle::Back, [&screen] {
        if (auto* navigation = screen.navigationController())
            navigation->popViewControllerAnimated(true);
    });
}

void CustomNavigationController::viewDidLoad()
{
    platform::NavigationController::viewDidLoad();
    // The controller is its own delegate, so the will-show and did-show callbacks below reach it.
    setDelegate(this);
}

void CustomNavigationController::viewWillAppear(bool animated)
{
    (void)animated;
    setNavigationBarHidden(true);
    // Runs on every appearance; the background and logo are rebuilt only when the bar is no longer
    // in this view.
    initializeNavBar();
    // Popovers that point below the bar keep below it.
    if (platform::Window* window = view()->window())
        window->setTopBarHeight(customNavigationControllerStyle().bar.bottom());
}

void CustomNavigationController::viewDidDisappear(bool animated)
{
    platform::NavigationController::viewDidDisappear(animated);
    // viewIfLoaded keeps this from loading the view just to reach its window.
    if (platform::Window* window = viewIfLoaded() ? viewIfLoaded()->window() : nullptr)
        window->setTopBarHeight(0);
}

void CustomNavigationController::initializeNavBar()
{
    // Runs every time; everything after the flag check runs only once.
    initiailzeBgAndLogo();
    if (observing_)
        return;
    // From here on barBuilt() is true, so each setter updates its view at once.
    observing_ = true;
    // Values set before the bar existed show now.
    if (barButton_)
        barButtonChanged(nullptr);
    // Empty titles are skipped. The area values are always passed, because an empty value simply
    // leaves that field without a view.
    if (!subTopTitle_.isEmpty())
        initializeSubUpTitleWithString(subTopTitle_);
    if (!subBottomTitle_.isEmpty())
        initializeSubBottomTitleWithString(subBottomTitle_);
    initializeAreaNameWithString(areaName_);
    initializeAreaEnNameWithString(areaEnName_);
    initializeAreaIconWithImage(areaIcon_);
}

void CustomNavigationController::initiailzeBgAndLogo()
{
    if (navBarView_ && navBarView_->superview() == viewIfLoaded())
        return;
    const CustomNavigationControllerStyle& s = customNavigationControllerStyle();
    // A fresh toolbar, 1024 x 110 at the origin.
    navBarView_ = std::make_shared<platform::Toolbar>(s.bar);
    auto rule = std::make_shared<platform::View>(s.rule);
    rule->setBackgroundColor(s.ruleColor);
    navBarView_->addSubview(rule);
    auto logo = std::make_shared<platform::ImageView>(platform::Image::named(s.logo));
    // The logo keeps its image's natural size, with its top-left corner at (25, 30).
    logo->setFrame(QRectF(s.logoOrigin, logo->frame().size()));
    navBarView_->addSubview(logo);
    // Above every screen's view: the bar covers the top of each screen.
    view()->addSubview(navBarView_);
}

void CustomNavigationController::setBarButton(const std::shared_ptr<platform::AnimatedBarButton>& button)
{
    // The old button is kept so barButtonChanged can remove it and morph from its sign.
    auto old = barButton_;
    barButton_ = button;
    // Before the bar exists the button is only stored; initializeNavBar shows it later.
    if (barBuilt())
        barButtonChanged(old);
}

void CustomNavigationController::setSubTopTitle(const QString& title)
{
    subTopTitle_ = title;
    if (barBuilt())
        initializeSubUpTitleWithString(title);
}

void CustomNavigationController::setSubBottomTitle(const QString& title)
{
    subBottomTitle_ = title;
    if (barBuilt())
        initializeSubBottomTitleWithString(title);
}

void CustomNavigationController::setAreaName(const QString& name)
{
    areaName_ = name;
    if (barBuilt())
        initializeAreaNameWithString(name);
}

void CustomNavigationController::setAreaEnName(const QString& name)
{
    areaEnName_ = name;
    if (barBuilt())
        initializeAreaEnNameWithString(name);
}

void CustomNavigationController::setAreaIcon(const platform::Image& icon)
{
    areaIcon_ = icon;
    if (barBuilt())
        initializeAreaIconWithImage(icon);
}

void CustomNavigationController::barButtonChanged(const std::shared_ptr<platform::AnimatedBarButton>& old)
{
    const CustomNavigationControllerStyle& s = customNavigationControllerStyle();
    // If the same button is set again, or there was none before, nothing is removed and there is
    // no morph: the button is only re-framed and added again.
    const bool replaced = old && old != barButton_;
    if (replaced)
        old->removeFromSuperview();
    if (!barButton_)
        return;
    barButton_->setFrame(centred(s.barButton, s.barButtonCenter));
    navBarView_->addSubview(barButton_);
    // The button's own style is read before it is briefly switched to the old button's style.
    const platform::BarButtonStyle own = barButton_->buttonStyle();
    // The new sign grows out of the previous screen's.
    if (replaced)
        barButton_->setButtonStyle(old->buttonStyle(), false);
    // Setting the button's own style with animation morphs it from the old sign. When nothing was
    // replaced, it is set to the style it already has.
    barButton_->setButtonStyle(own, true);
}

void CustomNavigationController::crossFade(const std::shared_ptr<platform::Label>& standing,
                                           const std::shared_ptr<platform::Label>& fresh)
{
    // The fresh label starts invisible, on top of the standing one.
    fresh->setAlpha(0);
    navBarView_->addSubview(fresh);
    platform::View::animate(
        customNavigationControllerStyle().titleFade,
        [standing, fresh] {
            fresh->setAlpha(1);
            standing->setAlpha(0);
        },
        [standing, fresh](bool) {
            // The completion ignores its flag. The standing label takes the fresh label's look and
            // frame and returns to full opacity, then the fresh one is removed, so one label per
            // title remains between changes.
            standing->setFont(fresh->font());
            standing->setTextColor(fresh->textColor());
            standing->setAttributedText(fresh->attributedText());
            standing->setFrame(fresh->frame());
            standing->setAlpha(1);
            fresh->removeFromSuperview();
        });
}

void CustomNavigationController::initializeSubUpTitleWithString(const QString& title)
{
    const CustomNavigationControllerStyle& s = customNavigationControllerStyle();
    // The standing label starts empty, so the first title fades in from nothing.
    if (!subTopTitleLabel_) {
        subTopTitleLabel_ = std::make_shared<platform::Label>();
        navBarView_->addSubview(subTopTitleLabel_);
    }
    auto fresh = std::make_shared<platform::Label>();
    // Example "B2M": "B" gets the first attribute and "2M" the second. A title of fewer than two
    // characters leaves the fresh label empty, so the cross-fade clears the mark.
    if (title.size() >= 2) {
        platform::AttributedString mark(title.left(1), Help::navSubTitleAttribute1());
        mark.append(platform::AttributedString(title.mid(1), Help::navSubTitleAttribute2()));
        fresh->setAttributedText(mark);
    }
    fresh->sizeToFit();
    const QSizeF size = fresh->frame().size();
    // Right-aligned at x 910: a label 60 wide gets x 850, y 14.
    fresh->setFrame(QRectF(QPointF(s.subTopTitleTopRight.x() - size.width(), s.subTopTitleTopRight.y()), size));
    crossFade(subTopTitleLabel_, fresh);
}

void CustomNavigationController::initializeSubBottomTitleWithString(const QString& title)
{
    const CustomNavigationControllerStyle& s = customNavigationControllerStyle();
    if (!subBottomTitleLabel_) {
        subBottomTitleLabel_ = std::make_shared<platform::Label>();
        navBarView_->addSubview(subBottomTitleLabel_);
    }
    auto fresh = std::make_shared<platform::Label>();
    fresh->setText(title);
    fresh->setFont(s.subBottomTitleFont);
    fresh->setTextColor(s.subBottomTitleColor);
    fresh->sizeToFit();
    const QSizeF size = fresh->frame().size();
    // Right-aligned at x 900: a label 120 wide gets x 780, y 75.
    fresh->setFrame(QRectF(QPointF(s.subBottomTitleTopRight.x() - size.width(), s.subBottomTitleTopRight.y()), size));
    crossFade(subBottomTitleLabel_, fresh);
}

namespace {

// An area label: made on the first value, removed and forgotten when the
// value is cleared, otherwise given the text at once.
void showAreaText(std::shared_ptr<platform::Label>& label, platform::View& bar, const QString& text,
                  const QRectF& frame, const platform::Font& font)
{
    // Clearing drops the label entirely, so the next non-empty value builds a new one with its
    // frame and font.
    if (text.isEmpty()) {
        if (label)
            label->removeFromSuperview();
        label.reset();
        return;
    }
    if (!label) {
        // Frame, font and alignment are set only here; later values change only the text, at once
        // and without a fade.
        label = std::make_shared<platform::Label>(frame);
        label->setFont(font);
        label->setTextAlignment(platform::TextAlignment::Center);
        bar.addSubview(label);
    }
    label->setText(text);
}

} // namespace

void CustomNavigationController::initializeAreaNameWithString(const QString& name)
{
    const CustomNavigationControllerStyle& s = customNavigationControllerStyle();
    showAreaText(areaNameLabel_, *navBarView_, name, centred(s.areaName, s.areaNameCenter), s.areaNameFont);
}

void CustomNavigationController::initializeAreaEnNameWithString(const QString& name)
{
    const CustomNavigationControllerStyle& s = customNavigationControllerStyle();
    showAreaText(areaEnNameLabel_, *navBarView_, name, centred(s.areaEnName, s.areaEnNameCenter), s.areaEnNameFont);
}

void CustomNavigationController::initializeAreaIconWithImage(const platform::Image& icon)
{
    const CustomNavigationControllerStyle& s = customNavigationControllerStyle();
    if (icon.isNull()) {
        if (areaIconView_)
            areaIconView_->removeFromSuperview();
        areaIconView_.reset();
        return;
    }
    if (!areaIconView_) {
        areaIconView_ = std::make_shared<platform::ImageView>(centred(s.areaIcon, s.areaIconCenter));
        areaIconView_->setBackgroundColor(s.areaIconBackground);
        // A corner radius of 35.5, half of 71, makes the icon view a circle.
        areaIconView_->setCornerRadius(s.areaIcon.width() / 2);
        areaIconView_->setClipsToBounds(true);
        areaIconView_->setContentMode(platform::ContentMode::Center);
        // A view made while the icon is away starts hidden, so it does not flash in.
        areaIconView_->setAlpha(areaIconHangs_ ? 1 : 0);
        navBarView_->addSubview(areaIconView_);
    }
    areaIconView_->setImage(icon);
}

std::shared_ptr<void> CustomNavigationController::coverAreaIcon(double fade)
{
    // The count rises before the check, so any count above zero keeps the icon away.
    ++areaIconCovers_;
    hangAreaIcon(fade);
    const std::weak_ptr<CustomNavigationController> weak = sharedAs<CustomNavigationController>();
    // The token owns no object, but its deleter still runs when the last copy is released. Through
    // the weak pointer, it does nothing if the controller is already gone. The same fade is used
    // for the return.
    return std::shared_ptr<void>(nullptr, [weak, fade](void*) {
        if (auto self = weak.lock()) {
            --self->areaIconCovers_;
            self->hangAreaIcon(fade);
        }
    });
}

void CustomNavigationController::hangAreaIcon(double fade)
{
    // Example: two panels cover the icon, making the count 2. Releasing one leaves 1, so the icon
    // stays away. Releasing the second leaves 0, and the icon fades in only if the root screen
    // shows.
    const bool hangs = rootShown_ && areaIconCovers_ == 0;
    // Recorded even without a view, so a view made later starts with the right opacity.
    areaIconHangs_ = hangs;
    auto icon = areaIconView_;
    if (!icon)
        return;
    const double alpha = hangs ? 1 : 0;
    // With zero fade the change is applied outside any animation, so it happens at once.
    if (fade > 0)
        platform::View::animate(fade, [icon, alpha] { icon->setAlpha(alpha); });
    else
        platform::View::performWithoutAnimation([icon, alpha] { icon->setAlpha(alpha); });
}

void CustomNavigationController::navigationControllerWillShowViewController(platform::NavigationController&,
                                                                            platform::ViewController& viewController,
                                                                            bool animated)
{
    // A tap while the screens slide would act on a screen that is half gone.
    if (animated && barButton_)
        barButton_->setUserInteractionEnabled(false);
    const auto stack = viewControllers();
    // True when the incoming screen is the bottom of the stack, such as a pop back to the map. A
    // push of any other screen makes it false.
    rootShown_ = !stack.empty() && stack.front().get() == &viewController;
    // An animated transition fades the icon over kTransitionDuration, so it goes out with the push
    // and comes back with the pop.
    hangAreaIcon(animated ? kTransitionDuration : 0);
}

void CustomNavigationController::navigationControllerDidShowViewController(platform::NavigationController&,
                                                                           platform::ViewController&, bool animated)
{
    // Matches the disabling in will-show, which also happened only when animated.
    if (animated && barButton_)
        barButton_->setUserInteractionEnabled(true);
}
