#pragma once

#include "platform/AnimatedBarButton.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/Toolbar.h"

#include <QString>

#include <functional>
#include <memory>

// The window's root: a navigation controller that draws one top bar of its
// own, 1024 x 110 points, above every screen it shows: the museum's logo, the
// floor mark with the floor's name, the visitor's exhibition area and one
// animated button. Screens never draw a bar; they set the six values below
// and the bar shows each change (titles cross-fade, the button's sign morphs
// from the previous screen's).
//
// Every screen hands its button over when it is about to appear, through
// installBarButton (or setBarButton of of(screen)).
//
// The area's icon hangs from the bar's lower edge over the map only: it marks
// where the visitor is on the floor plan. A screen pushed over the map lays
// its own content right below the bar, so while one shows the icon fades out
// with the push (the area's names stay in the bar) and back in with the pop
// that shows the map again. A panel the map lays over itself (an exhibit
// panel) is no floor plan either: while it covers the icon, the icon is away.
class CustomNavigationController : public platform::NavigationController,
                                   public platform::NavigationControllerDelegate {
public:
    explicit CustomNavigationController(std::shared_ptr<platform::ViewController> root = nullptr, QString nibName = {});
    ~CustomNavigationController() override;

    // The custom navigation controller that shows `screen` (directly, or as
    // a panel of a screen it shows); null when there is none.
    static CustomNavigationController* of(const platform::ViewController& screen);
    // The back arrow of a pushed screen: without animation, popping the
    // screen (animated).
    static std::shared_ptr<platform::AnimatedBarButton> installBackButton(platform::ViewController& screen);
    // The bar button as every screen builds it: 36 x 28, lines 3.0 wide in
    // grey 206, showing `style` (morphing to it when `animated`), calling
    // `action` on touch-up inside while `screen` lives; handed to the
    // screen's custom navigation controller. Without one the button is made
    // and returned but shown nowhere.
    static std::shared_ptr<platform::AnimatedBarButton> installBarButton(platform::ViewController& screen,
                                                                         platform::BarButtonStyle style,
                                                                         std::function<void()> action,
                                                                         bool animated = false);

    // ---- the values the screens set ----
    // Sized 44 x 44 and placed at the bar's right end; its sign morphs from
    // the previous button's.
    std::shared_ptr<platform::AnimatedBarButton> barButton() const { return barButton_; }
    void setBarButton(const std::shared_ptr<platform::AnimatedBarButton>& button);
    // The floor mark ("B2M": the first character light, the rest ultra-light;
    // shorter texts show nothing) and the floor's name under it.
    QString subTopTitle() const { return subTopTitle_; }
    void setSubTopTitle(const QString& title);
    QString subBottomTitle() const { return subBottomTitle_; }
    void setSubBottomTitle(const QString& title);
    // The visitor's exhibition area; an empty text or a null picture clears
    // the field and removes its view.
    QString areaName() const { return areaName_; }
    void setAreaName(const QString& name);
    QString areaEnName() const { return areaEnName_; }
    void setAreaEnName(const QString& name);
    platform::Image areaIcon() const { return areaIcon_; }
    void setAreaIcon(const platform::Image& icon);
    // Whether the icon hangs below the bar now: the root screen is the one
    // shown (or being shown) and no panel covers the icon.
    bool areaIconHangs() const { return areaIconHangs_; }
    // Takes the icon away, fading it out in `fade` seconds, for as long as
    // the returned token lives (a panel keeps it from its entrance to the end
    // of its exit); it fades back in when the last token goes and the root
    // screen shows.
    std::shared_ptr<void> coverAreaIcon(double fade);

    // ---- the bar's views (null until made) ----
    std::shared_ptr<platform::Toolbar> navBarView() const { return navBarView_; }
    std::shared_ptr<platform::Label> subTopTitleLabel() const { return subTopTitleLabel_; }
    std::shared_ptr<platform::Label> subBottomTitleLabel() const { return subBottomTitleLabel_; }
    std::shared_ptr<platform::Label> areaNameLabel() const { return areaNameLabel_; }
    std::shared_ptr<platform::Label> areaEnNameLabel() const { return areaEnNameLabel_; }
    std::shared_ptr<platform::ImageView> areaIconView() const { return areaIconView_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // platform::NavigationControllerDelegate
    void navigationControllerWillShowViewController(platform::NavigationController& navigationController,
                                                    platform::ViewController& viewController, bool animated) override;
    void navigationControllerDidShowViewController(platform::NavigationController& navigationController,
                                                   platform::ViewController& viewController, bool animated) override;

private:
    void initializeNavBar();
    void initiailzeBgAndLogo();
    void initializeSubUpTitleWithString(const QString& title);
    void initializeSubBottomTitleWithString(const QString& title);
    void initializeAreaNameWithString(const QString& name);
    void initializeAreaEnNameWithString(const QString& name);
    void initializeAreaIconWithImage(const platform::Image& icon);
    void barButtonChanged(const std::shared_ptr<platform::AnimatedBarButton>& old);
    // Shows or hides the area's icon as the screen about to show and the
    // covering panels ask, fading in `fade` seconds (0: at once).
    void hangAreaIcon(double fade);
    // Fades `fresh` in over the standing label, which then takes its text
    // and frame.
    void crossFade(const std::shared_ptr<platform::Label>& standing, const std::shared_ptr<platform::Label>& fresh);
    bool barBuilt() const { return observing_; }

    std::shared_ptr<platform::AnimatedBarButton> barButton_;
    QString subTopTitle_;
    QString subBottomTitle_;
    QString areaName_;
    QString areaEnName_;
    platform::Image areaIcon_;

    std::shared_ptr<platform::Toolbar> navBarView_;
    std::shared_ptr<platform::Label> subTopTitleLabel_;
    std::shared_ptr<platform::Label> subBottomTitleLabel_;
    std::shared_ptr<platform::Label> areaNameLabel_;
    std::shared_ptr<platform::Label> areaEnNameLabel_;
    std::shared_ptr<platform::ImageView> areaIconView_;
    bool observing_ = false;
    bool areaIconHangs_ = true;
    bool rootShown_ = true;
    int areaIconCovers_ = 0;
};
