/*
 * Runs the treasure-hunt screen. viewDidLoad builds a bouncing scroll view that holds the theme
 * bar, the task area and a side column, then loads the themes. Choosing a theme fades the task
 * area out, loads up to six of that theme's tasks and fades the area back in. Tapping a task opens
 * a GameDetailViewController as a child over a shared dimming layer; its callbacks close it and
 * then either present sign-in or start the task through two chained requests. Each of the four
 * DataRequest members holds the latest request of its kind: a new one cancels the old, and
 * viewDidDisappear cancels them all. Asynchronous callbacks hold the screen weakly and do nothing
 * once it is gone.
 */
#include "treasurehunt/GameViewController.h"

#include "app/CustomNavigationController.h"
#include "app/GlowLabel.h"
#include "app/SignIn.h"
#include "model/Game.h"
#include "service/DataManager.h"
#include "treasurehunt/HuntLook.h"

#include "platform/Font.h"
#include "platform/ImageView.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace {

// The treasure-hunt screen, in points and seconds. Below the 110-point top
// bar: the theme bar across the top, the tasks in three columns at the left,
// the stopwatch, the count and the give-up button at the right.
struct GameViewControllerStyle {
    QRectF content{0, 110, 1024, 658};
    QColor background{232, 240, 239};

    QRectF themeBar{12, 0, 1000, 100};
    double themeStep = 101;
    QRectF themeButton{0, 29, 99, 42}; // x = index × themeStep
    platform::Font themeFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16);
    QColor themeTitle = QColor::fromRgbF(0.6, 0.6, 0.6);

    QRectF taskArea{0, 100, 754, 558};
    QSizeF taskView{151, 231};
    double columnStep = 188.5; // a task's centre: (column + 1) × columnStep
    double rowY[2] = {0, 251};
    int tasksShown = 6;
    int taskViewTag = 99;
    double taskBorder = 4;
    QString badge = QStringLiteral("gameComplete.png");
    QPointF badgeCentre{75.5, 177.5};
    double titleWidth = 174;
    double titleHeight = 15;
    QPointF titleCentre{75.5, 178};
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 15);
    QColor titleColour = QColor::fromRgbF(0.4, 0.4, 0.4);
    double taskFade = 0.25;

    QRectF stopwatch{774, 130, 230, 80};
    QString stopwatchDigits = QStringLiteral("StopwatchGreen");
    QRectF count{774, 226, 230, 40};
    platform::Font countFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 26);
    QColor countColour = QColor::fromRgbF(0.4, 0.4, 0.4);
    QRectF giveupBt{814, 300, 150, 44};
    QString giveupPicture = QStringLiteral("huntGiveupBt.png");
    QString giveup = QStringLiteral("放弃任务");
    platform::Font giveupFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    double giveupAway = 500; // to the right, out of sight
    double giveupSlide = 0.25;

    double popupBelow = 117; // the popup's centre below the tapped task's
    double panelInset = 100; // the panel's side edges inside the popup's
    double margin = 8;
    double raise = 100; // task area and popup, near the bottom
    double raiseDelay = 0.1;
    double dimming = 0.3;
    double popupFade = 0.25;
};

const GameViewControllerStyle& gameViewControllerStyle()
{
    // Built once on first use; every method reads this same instance.
    static const GameViewControllerStyle s;
    return s;
}

} // namespace

GameViewController::GameViewController(QString nibName, GameTaskItemPtr gameTheme)
    : platform::ViewController(std::move(nibName))
    , currentTask_(std::move(gameTheme))
{}

void GameViewController::viewDidLoad()
{
    // Order matters: the theme reply reaches onThemeButton and showTasks, which use the task area,
    // contentView_ and completeTaskLabel_, so those must already exist.
    buildContent();
    buildSideColumn();
    initializeThemeSV(currentTask_);
}

void GameViewController::buildContent()
{
    const GameViewControllerStyle& s = gameViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);
    contentView_ = std::make_shared<platform::View>(s.content);
    root->addSubview(contentView_);

    menuSV_ = std::make_shared<platform::ScrollView>(contentView_->bounds());
    // One point taller than itself, so it always bounces.
    menuSV_->setContentSize(QSizeF(0, menuSV_->bounds().height() + 1));
    contentView_->addSubview(menuSV_);

    themeSV_ = std::make_shared<platform::ScrollView>(s.themeBar);
    themeSV_->setShowsHorizontalScrollIndicator(false);
    menuSV_->addSubview(themeSV_);

    taskSV_ = std::make_shared<platform::ScrollView>(s.taskArea);
    // Content the same size as the frame leaves the visitor nothing to scroll; onIconBt moves the
    // content offset by code when it raises a popup.
    taskSV_->setContentSize(s.taskArea.size());
    menuSV_->addSubview(taskSV_);
}

void GameViewController::buildSideColumn()
{
    const GameViewControllerStyle& s = gameViewControllerStyle();
    stopwatch_ = std::make_shared<platform::View>(s.stopwatch);
    menuSV_->addSubview(stopwatch_);
    // Runs at once when a start time is stored.
    stopwatchView_ = std::make_shared<StopwatchView>(stopwatch_->bounds(), s.stopwatchDigits);
    stopwatch_->addSubview(stopwatchView_);

    completeTaskLabel_ = std::make_shared<platform::Label>(s.count);
    completeTaskLabel_->setFont(s.countFont);
    completeTaskLabel_->setTextColor(s.countColour);
    completeTaskLabel_->setTextAlignment(platform::TextAlignment::Center);
    menuSV_->addSubview(completeTaskLabel_);

    giveupBt_ = std::make_shared<platform::Button>(s.giveupBt);
    giveupBt_->setBackgroundImage(platform::Image::named(s.giveupPicture));
    giveupBt_->setTitle(s.giveup);
    giveupBt_->setTitleColor(Qt::white);
    giveupBt_->titleLabel()->setFont(s.giveupFont);
    // Starts shifted 500 points to the right, hidden; showGiveupBt later slides it in or out.
    giveupBt_->setTransform(QTransform::fromTranslate(s.giveupAway, 0));
    giveupBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                         [this](platform::Control&) { onGiveupBt(); });
    menuSV_->addSubview(giveupBt_);
}

void GameViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
    // Whether a hunt runs is the stored hunt's say alone; a stale start time
    // (a find on the map ends the hunt there) goes here.
    const GamePtr game = DataManager::getGame();
    // A stored game that has a task means a hunt runs: the give-up button slides in and the
    // stopwatch runs; otherwise both are put back.
    if (game && game->gameTaskItem()) {
        showGiveupBt(true);
        stopwatchView_->start();
    } else {
        showGiveupBt(false);
        stopwatchView_->stop();
    }
    // Fresh completion marks after a sign-in or a find.
    if (currentTheme_)
        initializeTaskSV(currentTheme_);
}

void GameViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // Cancelling on leave stops pending replies from filling a screen that is out of view; the
    // weak captures cover the screen being destroyed.
    dropRequests();
}

void GameViewController::dropRequests()
{
    // Pointers to the members themselves, so reset() clears each member rather than a copy.
    for (DataRequestPtr* request : {&requestTheme_, &requestExhibit_, &requestTask_, &requestGameStart_}) {
        if (*request) {
            (*request)->cancel();
            request->reset();
        }
    }
}

void GameViewController::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void GameViewController::onMenuBt()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// ---- themes ----

void GameViewController::initializeThemeSV(const GameTaskItemPtr& task)
{
    // Only one theme load is live at a time; a new call cancels the pending one.
    if (requestTheme_)
        requestTheme_->cancel();
    const std::weak_ptr<GameViewController> weak = sharedAs<GameViewController>();
    // The reply captures the running task given at construction; on failure (ok false) nothing is
    // shown and nothing retries.
    requestTheme_ = DataManager::loadGameThemes([weak, task](QList<GameThemeItemPtr> themes, bool ok) {
        auto screen = weak.lock();
        if (!screen || !ok)
            return;
        screen->showThemes(themes);
        if (themes.isEmpty())
            return; // no first theme to show; a stored hunt stays as it is
        // The first theme button is the default when there is no running task, or when its theme
        // is gone.
        std::shared_ptr<ThemeButton> chosen = screen->themeButtons_.front();
        if (task) {
            std::shared_ptr<ThemeButton> match;
            for (const auto& button : screen->themeButtons_) {
                // Matches the theme's sid against the task's tid as integers.
                if (button->theme()->sid().intValue() == task->tid().intValue())
                    match = button; // the last one wins
            }
            if (match) {
                chosen = match;
            } else {
                // The task's theme is gone: the hunt ends as a give-up ends it.
                DataManager::saveGame(nullptr);
                // saveGame(nullptr) clears the stored hunt, and endHunt stops the stopwatch, calls
                // onGiveupTask_ and slides the give-up button out.
                screen->endHunt();
            }
        }
        // onThemeButton returns at once if the chosen theme is already current, so no tasks
        // reload.
        screen->onThemeButton(chosen);
    });
    requestTheme_->setHudSuperView(contentView_);
    requestTheme_->setCache(false);
    requestTheme_->startAsynchronous();
}

void GameViewController::showThemes(const QList<GameThemeItemPtr>& themes)
{
    const GameViewControllerStyle& s = gameViewControllerStyle();
    for (int i = 0; i < themes.size(); ++i) {
        // For example, for i = 2 the frame is {202, 29, 99, 42}; a 99-point button on a 101-point
        // step leaves a 2-point gap.
        auto button = std::make_shared<ThemeButton>(s.themeButton.translated(i * s.themeStep, 0), themes[i]);
        button->setTitle(themes[i]->title());
        button->titleLabel()->setFont(s.themeFont);
        button->setBackgroundColor(Qt::white);
        button->setTitleColor(s.themeTitle, platform::ControlState::Normal);
        button->setTitleColor(s.themeTitle, platform::ControlState::Highlighted);
        button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside, [this](platform::Control& sender) {
            // Only ThemeButtons get this target, so casting the sender's view is sound here.
            onThemeButton(std::static_pointer_cast<ThemeButton>(sender.sharedView()));
        });
        themeSV_->addSubview(button);
        themeButtons_.push_back(button);
    }
    // Content width is count × 101; for example, 12 themes give 1212 points, wider than the
    // 1000-point bar, so the bar scrolls sideways.
    themeSV_->setContentSize(QSizeF(themes.size() * s.themeStep, themeSV_->bounds().height()));
}

void GameViewController::onThemeButton(const std::shared_ptr<ThemeButton>& button)
{
    // Compares the theme pointers: a tap on the theme already selected changes nothing.
    if (button->theme() == currentTheme_)
        return;
    currentTheme_ = button->theme();
    const GameViewControllerStyle& s = gameViewControllerStyle();
    // Every button is reset to white, then the chosen one alone gets the accent colour and white
    // titles.
    for (const auto& other : themeButtons_) {
        other->setBackgroundColor(Qt::white);
        other->setTitleColor(s.themeTitle, platform::ControlState::Normal);
        other->setTitleColor(s.themeTitle, platform::ControlState::Highlighted);
    }
    button->setBackgroundColor(huntlook::kAccent);
    button->setTitleColor(Qt::white, platform::ControlState::Normal);
    button->setTitleColor(Qt::white, platform::ControlState::Highlighted);
    initializeTaskSV(currentTheme_);
}

// ---- tasks ----

void GameViewController::initializeTaskSV(const GameThemeItemPtr& theme)
{
    const GameViewControllerStyle& s = gameViewControllerStyle();
    if (taskSV_->alpha() < 1.0) {
        // A switch is under way: its fade's end loads the theme chosen last.
        addTaskView(theme);
        return;
    }
    const std::weak_ptr<GameViewController> weak = sharedAs<GameViewController>();
    // The area is captured strongly, so the fade blocks do not depend on the screen still
    // existing.
    const std::shared_ptr<platform::ScrollView> area = taskSV_;
    platform::View::animate(
        s.taskFade, [area] { area->setAlpha(0); },
        [weak, area, fade = s.taskFade](bool) {
            auto screen = weak.lock();
            if (!screen)
                return;
            // The old task views go only once the area is fully transparent; the new ones arrive
            // with the task reply, which may come after the fade-in has begun.
            screen->cleanTaskView();
            // Reads currentTheme_ at the fade's end rather than the theme passed in, so the theme
            // chosen last is the one loaded.
            screen->addTaskView(screen->currentTheme_);
            platform::View::animate(fade, [area] { area->setAlpha(1); });
        });
}

void GameViewController::cleanTaskView()
{
    // A copy of the subview list, so removing views inside the loop does not change the list being
    // walked.
    const auto views = taskSV_->subviews();
    for (const auto& view : views) {
        // Only views carrying the task tag are removed; anything else in the task area stays.
        if (view->tag() == gameViewControllerStyle().taskViewTag)
            view->removeFromSuperview();
    }
}

void GameViewController::addTaskView(const GameThemeItemPtr& theme)
{
    // Cancelling the pending task request means that, of overlapping loads, only the one started
    // last can show its tasks.
    if (requestTask_)
        requestTask_->cancel();
    // The cancel comes before this check, so a null theme still drops a pending load.
    if (!theme)
        return;
    const std::weak_ptr<GameViewController> weak = sharedAs<GameViewController>();
    // Sends the user signed in at call time, possibly null, with the request.
    requestTask_ = DataManager::loadGameTasksWithTheme(theme, DataManager::getUser(),
                                                       [weak](QList<GameTaskItemPtr> tasks, bool ok) {
                                                           auto screen = weak.lock();
                                                           if (screen && ok)
                                                               screen->showTasks(tasks);
                                                       });
    requestTask_->setCache(false);
    requestTask_->setHudSuperView(contentView_);
    requestTask_->startAsynchronous();
}

void GameViewController::showTasks(const QList<GameTaskItemPtr>& tasks)
{
    // Reset on each reply, because only the tasks in this reply are counted.
    completeCount_ = 0;
    // At most six tasks are placed, so the index passed on stays below six and rowY's two entries
    // suffice.
    const int shown = std::min<int>(int(tasks.size()), gameViewControllerStyle().tasksShown);
    for (int i = 0; i < shown; ++i) {
        if (tasks[i]->status())
            ++completeCount_;
        taskSV_->addSubview(taskViewWithTaskItem(tasks[i], i));
    }
    // The first number counts completed tasks among the shown ones only; the second counts the
    // whole list. For example, 8 tasks give "… / 8" although only six are placed.
    completeTaskLabel_->setText(QStringLiteral("%1 / %2").arg(completeCount_).arg(tasks.size()));
}

std::shared_ptr<platform::View> GameViewController::taskViewWithTaskItem(const GameTaskItemPtr& task, int index)
{
    const GameViewControllerStyle& s = gameViewControllerStyle();
    // Three columns. For example, index 4 gives column 1 and row 1: x = 2 × 188.5 − 75.5 = 301.5
    // and y = 251.
    const int columns = s.tasksShown / 2;
    const int column = index % columns;
    const double x = (column + 1) * s.columnStep - s.taskView.width() / 2;
    auto taskView = std::make_shared<platform::View>(QRectF(QPointF(x, s.rowY[index / columns]), s.taskView));
    taskView->setTag(s.taskViewTag);

    auto button = TaskButton::withTaskItem(task);
    // The button is the 151 × 151 top of the 151 × 231 task view, made round with a 75.5 radius;
    // the badge and title sit below it.
    button->setFrame(QRectF(0, 0, s.taskView.width(), s.taskView.width()));
    button->setCornerRadius(s.taskView.width() / 2);
    button->setClipsToBounds(true);
    button->setBorderWidth(s.taskBorder);
    button->setBorderColor(Qt::white);
    button->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside, [this](platform::Control& sender) {
        onIconBt(std::static_pointer_cast<TaskButton>(sender.sharedView()));
    });
    taskView->addSubview(button);

    if (task->status()) {
        auto badge = std::make_shared<platform::ImageView>(platform::Image::named(s.badge));
        badge->setCenter(s.badgeCentre);
        taskView->addSubview(badge);
    }

    auto title = std::make_shared<GlowLabel>(QRectF(0, 0, s.titleWidth, s.titleHeight));
    title->setFont(s.titleFont);
    title->setTextColor(s.titleColour);
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setNumberOfLines(0);
    title->setText(task->title());
    title->sizeToFit();
    // The centre is set after sizeToFit, so the resized title stays centred under the icon.
    title->setCenter(s.titleCentre);
    taskView->addSubview(title);
    return taskView;
}

// ---- the task popup ----

void GameViewController::onIconBt(const std::shared_ptr<TaskButton>& button)
{
    const GameViewControllerStyle& s = gameViewControllerStyle();
    auto root = view();
    // The task's centre in root coordinates. For example, row 0, column 0 with nothing scrolled
    // gives (188.5, 285.5).
    const QPointF p = root->convertPointFromView(button->center(), button->superview());

    // The layer is created once and reused while popups overlap; it starts fully transparent and
    // fades in below.
    if (!dimmingLayer_) {
        dimmingLayer_ = std::make_shared<platform::View>(contentView_->bounds());
        dimmingLayer_->setBackgroundColor(Qt::black);
        dimmingLayer_->setAlpha(0);
        contentView_->addSubview(dimmingLayer_);
    }

    auto detail = std::make_shared<GameDetailViewController>(QStringLiteral("GameDetailViewController"), button);
    auto popup = detail->view();
    // Continuing the example, the centre is (188.5, 402.5), so the 600 × 400 frame spans x −111.5
    // to 488.5 and y 202.5 to 602.5.
    popup->setCenter(QPointF(p.x(), p.y() + s.popupBelow));
    popup->setAlpha(0);
    root->addSubview(popup);
    // The child is attached after its view is in place, and didMoveToParentViewController
    // completes the containment.
    addChildViewController(detail);
    detail->didMoveToParentViewController(this);
    detail_ = detail;

    // The popup stays centred under the task; its panel keeps clear of the
    // sides.
    const QRectF frame = popup->frame();
    auto panel = detail->contentView();
    // In the example, −111.5 + 100 = −11.5 is below the 8-point margin, so the panel shifts right
    // by 8 − (−11.5) = 19.5.
    if (frame.left() + s.panelInset < s.margin) {
        panel->setCenter(panel->center() + QPointF(s.margin - (frame.left() + s.panelInset), 0));
    } else if (frame.right() - s.panelInset > taskSV_->bounds().width() - s.margin) {
        panel->setCenter(panel->center() -
                         QPointF((frame.right() - s.panelInset) - (taskSV_->bounds().width() - s.margin), 0));
    }

    double delay = 0;
    // Near the bottom, the task content and the popup both move up 100 points, and the fade waits
    // 0.1 s for the scroll.
    if (frame.bottom() > root->bounds().height() - s.margin) {
        taskSV_->setContentOffset(QPointF(0, s.raise), true);
        popup->setCenter(popup->center() - QPointF(0, s.raise));
        delay = s.raiseDelay;
    }
    const std::shared_ptr<platform::View> dimming = dimmingLayer_;
    // Over 0.25 s the dimming rises to 0.3 and the popup to full opacity.
    platform::View::animate(s.popupFade, delay, {}, [dimming, popup, alpha = s.dimming] {
        dimming->setAlpha(alpha);
        popup->setAlpha(1);
    });

    const std::weak_ptr<GameViewController> weak = sharedAs<GameViewController>();
    const std::weak_ptr<GameDetailViewController> weakDetail = detail;
    // Weak captures: the popup holds these callbacks and the screen holds the popup through
    // detail_, so strong captures would keep both alive in a cycle.
    detail->setOnClose([weak, weakDetail] {
        auto screen = weak.lock();
        // Only closing scrolls the task area back; sign-in and start close without scrolling.
        if (auto closing = weakDetail.lock(); screen && closing)
            screen->closeDetail(closing, true);
    });
    detail->setOnLogin([weak, weakDetail] {
        auto screen = weak.lock();
        auto closing = weakDetail.lock();
        if (!screen || !closing)
            return;
        screen->closeDetail(closing, false);
        // Signed in, the personal screen comes back here, which then reloads
        // the tasks; a booking screen under it hears of the sign-in too.
        app::signin::present(*screen,
                             [] { platform::NotificationCenter::defaultCenter().post(QStringLiteral("didLogin")); });
    });
    detail->setOnStart([weak, weakDetail](std::shared_ptr<TaskButton> tapped, UserPtr user) {
        auto screen = weak.lock();
        auto closing = weakDetail.lock();
        if (!screen || !closing)
            return;
        screen->closeDetail(closing, false);
        // The popup's fade-out and the start requests run at the same time.
        screen->onTaskStartBt(tapped, user);
    });
}

void GameViewController::closeDetail(const std::shared_ptr<GameDetailViewController>& detail, bool scrollBack)
{
    const GameViewControllerStyle& s = gameViewControllerStyle();
    const std::shared_ptr<platform::View> dimming = dimmingLayer_;
    const std::shared_ptr<platform::View> popup = detail->view();
    const std::weak_ptr<GameViewController> weak = sharedAs<GameViewController>();
    platform::View::animate(
        s.popupFade,
        [dimming, popup] {
            if (dimming)
                dimming->setAlpha(0);
            popup->setAlpha(0);
        },
        [weak, detail, dimming, popup, scrollBack](bool) {
            // This teardown runs even if the screen is gone; the strong capture of detail keeps
            // the child alive until here.
            popup->removeFromSuperview();
            detail->willMoveToParentViewController(nullptr);
            detail->removeFromParentViewController();
            auto screen = weak.lock();
            if (!screen)
                return;
            // A popup opened meanwhile keeps the dimming.
            if (screen->detail_ == detail) {
                screen->detail_.reset();
                if (dimming)
                    dimming->removeFromSuperview();
                // Cleared only if the member still holds this same layer.
                if (screen->dimmingLayer_ == dimming)
                    screen->dimmingLayer_.reset();
            }
            if (scrollBack)
                screen->taskSV_->setContentOffset(QPointF(0, 0), true);
        });
}

// ---- start and give up ----

void GameViewController::onTaskStartBt(const std::shared_ptr<TaskButton>& button, const UserPtr& user)
{
    // Without a current theme or a button nothing is requested.
    if (!currentTheme_ || !button)
        return;
    if (requestExhibit_)
        requestExhibit_->cancel();
    const std::weak_ptr<GameViewController> weak = sharedAs<GameViewController>();
    const GameTaskItemPtr task = button->taskItem();
    // Two steps: first the current theme's exhibits, then the start post carrying them. A failure
    // in either step stops the chain, and with no onStartTask_ set the start is never posted.
    requestExhibit_ =
        DataManager::loadExhibitsWithGameTheme(currentTheme_, [weak, task, user](QList<InfoItemPtr> exhibits, bool ok) {
            auto screen = weak.lock();
            if (!screen || !ok || !screen->onStartTask_)
                return;
            if (screen->requestGameStart_)
                screen->requestGameStart_->cancel();
            screen->requestGameStart_ =
                DataManager::postGameStart(task, user, [weak, task, exhibits](bool, bool started) {
                    auto screen = weak.lock();
                    // A refused or failed start leaves the screen and the
                    // stopwatch as they were.
                    if (!screen || !started)
                        return;
                    // A new hunt counts from now, not from an earlier one's start.
                    screen->stopwatchView_->stop();
                    screen->stopwatchView_->start();
                    if (screen->onStartTask_)
                        screen->onStartTask_(exhibits, task);
                    // After a start the screen pops itself back to the screen below.
                    if (auto* navigation = screen->navigationController())
                        navigation->popViewControllerAnimated(true);
                });
            screen->requestGameStart_->setHudSuperView(screen->contentView_);
            screen->requestGameStart_->setShowError(false);
            screen->requestGameStart_->startAsynchronous();
        });
    requestExhibit_->setHudSuperView(contentView_);
    requestExhibit_->startAsynchronous();
}

void GameViewController::onGiveupBt() { endHunt(); }

// Shared by the give-up button and a vanished theme. It does not clear the stored game; only the
// vanished-theme path does that, before calling here.
void GameViewController::endHunt()
{
    stopwatchView_->stop();
    if (onGiveupTask_)
        onGiveupTask_();
    showGiveupBt(false);
}

void GameViewController::showGiveupBt(bool shown)
{
    const GameViewControllerStyle& s = gameViewControllerStyle();
    const std::shared_ptr<platform::Button> button = giveupBt_;
    // The identity transform shows the button at its frame; a 500-point shift to the right hides
    // it.
    const QTransform to = shown ? QTransform() : QTransform::fromTranslate(s.giveupAway, 0);
    platform::View::animate(s.giveupSlide, [button, to] { button->setTransform(to); });
}
