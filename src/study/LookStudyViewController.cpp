/*
 * Builds a page that shows one look content for a specimen (an AR marker panel, a built-in
 * learning game chosen by the point's title, a vertical pager of downloaded pictures, or an
 * embedded film) with a study panel that slides in over it from the right. viewDidLoad builds
 * every view first, and only then does chooseLookContent pick the content, once for the page's
 * life. The study panel steps through three pictures. showStudy gets them, showStudy1 shows the
 * first and slides the panel in, clickBtn fades in the second and then opens a detail child with
 * the third, and showLook slides the panel away and resets it. Loads live in queue_, queueStudy_
 * and requestAR_, which are cancelled on disappearing and in the destructor. Every callback holds
 * only a weak reference, so results that arrive after the page is gone are dropped.
 */
#include "study/LookStudyViewController.h"

#include "study/ColdPenguinView.h"
#include "study/SmashEggView.h"
#include "study/StoneAgeView.h"

#include "exhibits/ARViewController.h"
#include "exhibits/MoviePlayer.h"
#include "exhibits/ResultViewController.h"

#include "app/CustomNavigationController.h"
#include "app/GuideLook.h"
#include "app/PublicMethod.h"
#include "app/SignIn.h"

#include "platform/Font.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"

#include <array>
#include <cmath>

namespace {

// Which built-in game a games row starts; showGame switches on it.
enum class LearningGame { ColdPenguin, Bear, SmashEgg, StoneAge, Extinction };

// A built-in learning game, chosen by the point's title.
struct GameRow {
    QString title;
    bool needsSpecimenPoint; // only on points of type 0
    LearningGame game;
    // The three study pictures (question, answer, detail) from the
    // application; none means the specimen's own from the server.
    QString studyPictures;
};

// One bear page: background, food picture numbers, indices of the right foods.
struct BearPage {
    // Background picture name, looked up with platform::Image::named.
    const char* background;
    // Numbers n that initializeBearPages turns into picture names "bear_food<n>.png"; for example
    // 7 gives "bear_food7.png".
    std::array<int, 6> foods;
    // Zero-based indices into foods, passed unchanged to BearEatFoodView; on the second page, {0,
    // 2, 3} picks foods 7, 3 and 4.
    QList<int> right;
};

// The page lies under the root navigation's 110-point top bar; everything it
// shows is in the 1024 x 658 content area. The study panel waits 1024 points
// to the right of the look area.
struct LookStudyViewControllerStyle {
    QColor background = Qt::white;
    // Starts at y 110, so the content area's top edge meets the bottom of the top bar.
    QRectF contentView{0, 110, 1024, 658};
    QSizeF page{1024, 658};
    // The film player's view covers the window, its film under the top bar.
    double topBar = 110;

    // Searched in order by gameIndex, which returns the first row that matches, so row order
    // decides between duplicate titles. A studyPictures prefix such as "cold" becomes
    // "cold_study1.jpg", "cold_study2.jpg" and "cold_study3.png" in showStudy. The empty prefix in
    // the last row sends that game's study to the specimen's server pictures.
    std::array<GameRow, 5> games{{
        {QStringLiteral("怕冷的企鹅"), true, LearningGame::ColdPenguin, QStringLiteral("cold")},
        {QStringLiteral("熊的食谱"), true, LearningGame::Bear, QStringLiteral("bear")},
        {QStringLiteral("谁家的宝宝"), true, LearningGame::SmashEgg, QStringLiteral("egg")},
        {QStringLiteral("石器与现代工具"), true, LearningGame::StoneAge, QStringLiteral("stone")},
        {QStringLiteral("百年灭绝物种"), false, LearningGame::Extinction, QString()},
    }};
    // Four pages stacked vertically, so the bear scroll view's content is 658 × 4 = 2632 points
    // tall.
    std::array<BearPage, 4> bearPages{{
        {"bear_back1.jpg", {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
        {"bear_back2.jpg", {7, 2, 3, 4, 5, 6}, {0, 2, 3}},
        {"bear_back3.jpg", {7, 2, 3, 4, 8, 9}, {0, 3, 5}},
        {"bear_back4.jpg", {10, 11, 12, 13, 14, 15}, {0, 3}},
    }};
    // Layout names passed to the constructors of the child controllers and the film player.
    QString extinctionLayout = QStringLiteral("ExtinctionRouteViewController");
    QString arLayout = QStringLiteral("ARViewController");
    QString movieLayout = QStringLiteral("MoviePlayer");
    QString detailLayout = QStringLiteral("StudyDetailViewController");
    // Notification name the page observes while it is on screen; each notification presents
    // sign-in.
    QString signInRequest = QStringLiteral("SystemManagementLoginNotification");

    // Picture pages and their arrows.
    QString arrowDown = QStringLiteral("arrowDown.png");
    QString arrowUp = QStringLiteral("arrowUp.png");
    // Gap in points between each arrow and the nearer edge of the look area.
    double arrowMargin = 8;
    // Duration handed to platform::View::animate for the look area's fade-in, which is also used
    // for the AR panel.
    double lookFade = 0.75;
    // The down arrow's entrance waits this delay before its arrowIn animation starts.
    double arrowDelay = 0.25;
    double arrowIn = 0.75;
    double arrowMove = 0.5;

    // The study button on the right edge: its right end lies beyond the
    // screen so that only the rounded left side shows.
    QRectF showStudyBtn{934, 289, 110, 80};
    QString studyTitle = QStringLiteral("学一学");
    platform::EdgeInsets studyTitleInsets{0, 0, 0, 20};
    QColor studyColour = guidelook::kGreen;
    double studyCorner = 12;
    platform::Font studyFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 20);
    // hideStudyButton shifts the button this far right, to x 1034, which lies wholly outside the
    // 1024-wide area.
    double studyButtonOut = 100;
    double studyButtonMove = 0.25;

    // The study panel.
    QColor panel{246, 241, 228};
    // Centred horizontally (112 + 800 + 112 = 1024). Both holders share this frame, so the answer
    // picture fades in exactly over the question.
    QRectF studyBackView{112, 24, 800, 500};
    QColor holder{232, 226, 210};
    // On the line of the study detail's tabs: the detail's related-exhibit
    // strip opens down to 8 points above them and leaves the look button
    // clear.
    QRectF answerBt{844, 598, 150, 48};
    // Mirrors the answer button on the left edge of the same row.
    QRectF lookBt{30, 598, 150, 48};
    QString lookTitle = QStringLiteral("看一看");
    QColor panelButton = QColor::fromRgbF(60 / 255.0, 60 / 255.0, 60 / 255.0, 0.8);
    double panelButtonCorner = 5;
    platform::Font panelButtonFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16);
    platform::Font answerFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QString showAnswer = QStringLiteral("查看答案");
    QString learnMore = QStringLiteral("了解更多");
    // The answer button's tag records where clickBtn is: 3 means the next tap reveals the answer,
    // 4 means it opens the detail.
    int showAnswerTag = 3;
    int learnMoreTag = 4;
    // initializeStudyUI parks the study scroll view's centre one full page height above the panel.
    double studyParkY = -658;
    double studySlide = 0.25;
    QString noData = QStringLiteral("没有数据");
    // Question, answer and detail; a study batch with fewer pictures than this removes the study
    // panel for good.
    int fewestStudyPictures = 3;
};

// A function-local static, built on the first call and shared after that.
const LookStudyViewControllerStyle& lookStudyViewControllerStyle()
{
    static const LookStudyViewControllerStyle s;
    return s;
}

// A picture page or holder content: an animating view for GIF data (none
// for data of fewer than two frames), else a plain picture view.
std::shared_ptr<platform::ImageView> pictureView(const DataManager::LoadedPicture& picture, const QRectF& frame)
{
    // Stays null when the GIF helper returns nothing; the caller then adds no view.
    std::shared_ptr<platform::ImageView> view;
    if (const auto* gif = std::get_if<QByteArray>(&picture))
        view = Help::initWithGifData(*gif);
    else
        view = std::make_shared<platform::ImageView>(std::get<platform::Image>(picture));
    // Only a view that exists gets a frame, so a failed GIF leaves a gap rather than an empty
    // view.
    if (view)
        view->setFrame(frame);
    return view;
}

// Replaces whatever a holder shows by the picture, filling it.
void fillHolder(const std::shared_ptr<platform::View>& holder, const DataManager::LoadedPicture& picture)
{
    // Iterates over a copy, because removeFromSuperview changes the holder's list of subviews
    // during the loop.
    for (const auto& old : std::vector<std::shared_ptr<platform::View>>(holder->subviews()))
        old->removeFromSuperview();
    if (auto view = pictureView(picture, holder->bounds()))
        holder->addSubview(view);
}

// Gives the look and answer buttons the same dark, translucent, rounded style.
std::shared_ptr<platform::Button> panelButton(const QRectF& frame, const QString& title)
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->titleLabel()->setFont(s.panelButtonFont);
    button->setBackgroundColor(s.panelButton);
    button->setCornerRadius(s.panelButtonCorner);
    return button;
}

} // namespace

// Hands ResultViewController a factory that sets the point and the specimen on a new page before
// returning it; the content itself is chosen later, in viewDidLoad.
void LookStudyViewController::registerAsStoryPage()
{
    ResultViewController::registerStoryPage(
        [](InfoItemPtr point, SpecimenItemPtr specimen) -> std::shared_ptr<platform::ViewController> {
            auto page = std::make_shared<LookStudyViewController>();
            page->setInfoItem(point);
            page->setItem(specimen);
            return page;
        });
}

LookStudyViewController::LookStudyViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

// Moving each handle out leaves the member null before the cancel, so no later code sees a
// cancelled load.
LookStudyViewController::~LookStudyViewController()
{
    if (auto running = std::move(queue_))
        running->cancelAllOperations();
    if (auto running = std::move(queueStudy_))
        running->cancelAllOperations();
    if (auto running = std::move(requestAR_))
        running->cancel();
}

// ---- building ----

void LookStudyViewController::viewDidLoad()
{
    // Must come first: chooseLookContent hides and reveals views that buildViews creates.
    buildViews();
    chooseLookContent();
}

void LookStudyViewController::buildViews()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);
    contentView_ = std::make_shared<platform::View>(s.contentView);
    contentView_->setClipsToBounds(true);
    root->addSubview(contentView_);
    const QRectF area(QPointF(0, 0), s.page);

    // Frame (0, -110, 1024, 768) in the content area: raised by the bar height and taller by the
    // same amount.
    movieBackView_ = std::make_shared<platform::View>(QRectF(0, -s.topBar, s.page.width(), s.page.height() + s.topBar));
    contentView_->addSubview(movieBackView_);

    lookView_ = std::make_shared<platform::View>(area);
    lookScrollView_ = std::make_shared<platform::ScrollView>(area);
    // Paging stops on whole 658-point pages, and this page is the delegate, so the scroll
    // callbacks below keep currentPage_ in step.
    lookScrollView_->setPagingEnabled(true);
    lookScrollView_->setShowsVerticalScrollIndicator(false);
    lookScrollView_->setDelegate(this);
    lookView_->addSubview(lookScrollView_);
    contentView_->addSubview(lookView_);

    // The bear pages are reached only by their own buttons.
    bearScrollView_ = std::make_shared<platform::ScrollView>(area);
    bearScrollView_->setScrollEnabled(false);
    bearScrollView_->setShowsVerticalScrollIndicator(false);
    contentView_->addSubview(bearScrollView_);

    showStudyBtn_ = std::make_shared<platform::Button>(s.showStudyBtn);
    showStudyBtn_->setTitle(s.studyTitle);
    showStudyBtn_->setTitleColor(Qt::white);
    showStudyBtn_->titleLabel()->setFont(s.studyFont);
    showStudyBtn_->setTitleEdgeInsets(s.studyTitleInsets);
    showStudyBtn_->setBackgroundColor(s.studyColour);
    showStudyBtn_->setCornerRadius(s.studyCorner);
    // The button's action holds a weak reference, so the button does not keep the page alive.
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    showStudyBtn_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->showStudy();
    });
    contentView_->addSubview(showStudyBtn_);

    // Runs after lookView_ exists, because the panel is parked relative to lookView_'s centre.
    buildStudyPanel();
}

void LookStudyViewController::buildStudyPanel()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    studyView_ = std::make_shared<platform::View>(QRectF(QPointF(0, 0), s.page));
    // The look area's centre (512, 329) plus 1024 gives (1536, 329), which puts the panel fully
    // outside the clipped content area.
    studyView_->setCenter(lookView_->center() + QPointF(s.page.width(), 0));
    studyView_->setBackgroundColor(s.panel);
    studyView_->setClipsToBounds(true);

    studyScrollView_ = std::make_shared<platform::ScrollView>(QRectF(QPointF(0, 0), s.page));
    studyView_->addSubview(studyScrollView_);
    studyBackView_ = std::make_shared<platform::View>(s.studyBackView);
    studyBackView_->setBackgroundColor(s.holder);
    studyView_->addSubview(studyBackView_);
    // The answer holder; initializeStudyUI makes it transparent, and clickBtn fades it in over the
    // question.
    studyBackView1_ = std::make_shared<platform::View>(s.studyBackView);
    studyBackView1_->setBackgroundColor(s.holder);
    studyView_->addSubview(studyBackView1_);

    showAnswerBtn_ = panelButton(s.answerBt, s.showAnswer);
    showAnswerBtn_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->clickBtn();
    });
    studyView_->addSubview(showAnswerBtn_);
    lookBt_ = panelButton(s.lookBt, s.lookTitle);
    lookBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->showLook();
    });
    studyView_->addSubview(lookBt_);
    contentView_->addSubview(studyView_);
    // Puts the panel in its question state: answer hidden, button tagged to reveal the answer.
    initializeStudyUI();
}

// Returns a new recognizer on each call, so each game view gets its own. A one-finger left swipe
// opens the study panel.
std::shared_ptr<platform::GestureRecognizer> LookStudyViewController::leftSwipe()
{
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    auto swipe = std::make_shared<platform::SwipeGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->showStudy();
    });
    swipe->setDirection(platform::SwipeDirection::Left);
    swipe->setNumberOfTouchesRequired(1);
    return swipe;
}

// The order matters: the panel is raised last, so it ends up above the study button.
void LookStudyViewController::bringStudyToFront()
{
    contentView_->bringSubviewToFront(showStudyBtn_.get());
    contentView_->bringSubviewToFront(studyView_.get());
}

// One look content for the page's life: the AR marker wins, then a game by
// the point's title, then the pictures, then the film.
void LookStudyViewController::chooseLookContent()
{
    // Everything starts hidden and each branch reveals what it uses; bear pages also stay
    // untouchable until a page's help finishes.
    movieBackView_->setHidden(true);
    showStudyBtn_->setHidden(true);
    lookView_->setHidden(true);
    bearScrollView_->setHidden(true);
    bearScrollView_->setUserInteractionEnabled(false);
    // With no specimen, nothing is shown, not even the study button.
    if (!item_)
        return;
    // A non-empty AR path wins over every other content, including a game that matches the title.
    if (!item_->lookARPath().isEmpty()) {
        showARWithItem(item_);
        return;
    }
    // A game is chosen only when gameIndex finds a row, that is, when it returns 0 or more.
    if (const int game = gameIndex(); game >= 0) {
        showGame(game);
        return;
    }
    if (!item_->lookPics().isEmpty()) {
        initializeLookView(item_->lookPics());
        return;
    }
    // The film is the last choice; with no pictures and no film path, the page stays blank apart
    // from its hidden study parts.
    if (!item_->lookVideoPath().isEmpty())
        showMoviePlayer();
}

// The row of the games table the point's title chooses, or -1. A title of
// the first four counts only on a specimen point (type 0).
int LookStudyViewController::gameIndex() const
{
    if (!infoItem_)
        return -1;
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    for (size_t i = 0; i < s.games.size(); ++i) {
        const GameRow& row = s.games[i];
        // Titles must match exactly. A point with the second row's title but a type other than 0
        // gets no game, while the last row matches a point of any type.
        if (infoItem_->title() == row.title && (!row.needsSpecimenPoint || infoItem_->type() == 0))
            return int(i);
    }
    return -1;
}

void LookStudyViewController::showGame(int game)
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    const QRectF area(QPointF(0, 0), s.page);
    // game must be a valid row index; the only caller passes a non-negative result of gameIndex.
    switch (s.games[size_t(game)].game) {
    case LearningGame::ColdPenguin:
        addGameView(std::make_shared<ColdPenguinView>(area), false);
        break;
    case LearningGame::Bear:
        initializeBearPages();
        break;
    case LearningGame::SmashEgg:
        addGameView(std::make_shared<SmashEggView>(area), true);
        break;
    case LearningGame::StoneAge:
        addGameView(std::make_shared<StoneAgeView>(area), false);
        break;
    case LearningGame::Extinction: {
        // Embedded with full containment: child added, its view placed, then
        // didMoveToParentViewController, in that order.
        extinctionRouteVC_ = std::make_shared<ExtinctionRouteViewController>(s.extinctionLayout);
        const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
        // While the route controller shows its info, the study button slides out so that it covers
        // nothing.
        extinctionRouteVC_->setOnOpenInfo([weak] {
            if (auto self = weak.lock())
                self->hideStudyButton();
        });
        extinctionRouteVC_->setOnCloseInfo([weak] {
            if (auto self = weak.lock())
                self->showStudyButton();
        });
        addChildViewController(extinctionRouteVC_);
        contentView_->addSubview(extinctionRouteVC_->view());
        extinctionRouteVC_->didMoveToParentViewController(this);
        showStudyBtn_->setHidden(false);
        // The route view was added after the study parts, so they are raised back above it.
        bringStudyToFront();
        break;
    }
    }
}

void LookStudyViewController::addGameView(const std::shared_ptr<platform::View>& game, bool swipeOpensStudy)
{
    // Only the egg game passes true here, so only that view gets the left swipe.
    if (swipeOpensStudy)
        game->addGestureRecognizer(leftSwipe());
    contentView_->addSubview(game);
    gameView_ = game;
    showStudyBtn_->setHidden(false);
    bringStudyToFront();
}

void LookStudyViewController::initializeBearPages()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    // Content height 658 × 4 = 2632, one page per bear row; scrolling happens only through
    // moveBearToPage.
    bearScrollView_->setContentSize(QSizeF(s.page.width(), s.page.height() * double(s.bearPages.size())));
    bearScrollView_->addGestureRecognizer(leftSwipe());
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    const QSizeF size = bearScrollView_->bounds().size();
    for (size_t i = 0; i < s.bearPages.size(); ++i) {
        const BearPage& row = s.bearPages[i];
        std::vector<platform::Image> foods;
        for (int n : row.foods)
            foods.push_back(platform::Image::named(QStringLiteral("bear_food%1.png").arg(n)));
        // Page i sits at y 658 × i. The index i is the last argument, and moveBearToPage finds
        // pages by tag() equal to that index.
        auto page = std::make_shared<BearEatFoodView>(QRectF(QPointF(0, s.page.height() * double(i)), size),
                                                      platform::Image::named(QString::fromLatin1(row.background)),
                                                      foods, row.right, int(i));
        page->setMoveToIndex([weak](int k) {
            if (auto self = weak.lock())
                self->moveBearToPage(k);
        });
        // The scroll view stays untouchable from chooseLookContent until a page reports that its
        // help has finished.
        page->setDidFinishHelp([weak] {
            if (auto self = weak.lock())
                self->bearScrollView_->setUserInteractionEnabled(true);
        });
        bearScrollView_->addSubview(page);
    }
    showStudyBtn_->setHidden(false);
    bearScrollView_->setHidden(false);
}

void LookStudyViewController::moveBearToPage(int page)
{
    // An animated scroll to y 658 × page, so page 2 goes to 1316; the matching page then shows its
    // plate.
    bearScrollView_->setContentOffset(QPointF(0, lookStudyViewControllerStyle().page.height() * page), true);
    for (const auto& subview : bearScrollView_->subviews()) {
        auto bear = std::dynamic_pointer_cast<BearEatFoodView>(subview);
        if (bear && bear->tag() == page)
            bear->showPlate();
    }
}

// ---- picture pages ----

void LookStudyViewController::initializeLookView(const QStringList& paths)
{
    // Look pictures use queue_, so a new batch cancels only an earlier look batch and never a
    // study batch.
    loadPictures(queue_, paths, &LookStudyViewController::showLookPictures);
}

// A batch of pictures through the download cache, its overlay in the content
// area. It is kept in `slot` before it starts, so that its callback finds it
// (and whether the download cache answered it). A batch whose every picture
// failed or did not decode shows nothing.
void LookStudyViewController::loadPictures(DataQueuePtr& slot, const QStringList& paths, PicturesShown show)
{
    // Cancels the slot's earlier batch, so at most one batch per slot delivers.
    if (auto running = std::move(slot))
        running->cancelAllOperations();
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    // show is a member-function pointer, called on the locked page. A failed or empty result is
    // dropped.
    slot = DataManager::loadPicsWithPaths(paths, [weak, show](QList<DataManager::LoadedPicture> pictures, bool ok) {
        auto self = weak.lock();
        if (self && ok && !pictures.isEmpty())
            ((*self).*show)(pictures);
    });
    // A null queue leaves the slot empty and loads nothing.
    if (!slot)
        return;
    slot->setShowHUD(true);
    slot->setHudSuperView(contentView_);
    slot->setCache(true);
    slot->go();
}

void LookStudyViewController::showLookPictures(const QList<DataManager::LoadedPicture>& pictures)
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    lookView_->setHidden(false);
    showStudyBtn_->setHidden(false);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QRectF frame(QPointF(0, s.page.height() * double(i)), s.page);
        if (auto page = pictureView(pictures[i], frame))
            lookScrollView_->addSubview(page);
    }
    lookScrollView_->setContentSize(QSizeF(s.page.width(), s.page.height() * double(pictures.size())));
    // Fades in over lookFade only when the cache did not answer the batch, so cached pictures
    // appear at once.
    if (!(queue_ && queue_->useCache())) {
        lookView_->setAlpha(0);
        showStudyBtn_->setAlpha(0);
        auto look = lookView_;
        auto study = showStudyBtn_;
        platform::View::animate(s.lookFade, [look, study] {
            look->setAlpha(1);
            study->setAlpha(1);
        });
    }

    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    arrowDownBt_ = std::make_shared<platform::Button>();
    arrowDownBt_->setImage(platform::Image::named(s.arrowDown));
    // The button is sized to its arrow image before any centring.
    arrowDownBt_->setFrame(QRectF(QPointF(0, 0), arrowDownBt_->currentImage().size()));
    const double arrowHeight = arrowDownBt_->frame().height();
    // The arrow's bottom edge sits arrowMargin above the look area's bottom. For a 40-point arrow,
    // the centre y is 658 − 20 − 8 = 630.
    arrowDownBt_->setCenter(
        QPointF(lookScrollView_->center().x(), lookView_->frame().bottom() - arrowHeight / 2 - s.arrowMargin));
    arrowDownBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onDownBt();
    });
    lookView_->addSubview(arrowDownBt_);
    // Starts a quarter of its height higher and invisible; the delayed entrance animation drops it
    // into place.
    arrowDownBt_->setTransform(QTransform::fromTranslate(0, -arrowHeight / 4));
    arrowDownBt_->setAlpha(0);

    arrowUpBt_ = std::make_shared<platform::Button>();
    arrowUpBt_->setImage(platform::Image::named(s.arrowUp));
    arrowUpBt_->setFrame(QRectF(QPointF(0, 0), arrowUpBt_->currentImage().size()));
    arrowUpBt_->setCenter(QPointF(lookScrollView_->center().x(), arrowUpBt_->frame().height() / 2 + s.arrowMargin));
    arrowUpBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onUpBt();
    });
    lookView_->addSubview(arrowUpBt_);
    // Its first showing is a fade in place.
    arrowUpBt_->setAlpha(0);

    // Pages are numbered from 1, and the first page shows first.
    currentPage_ = 1;
    maxPage_ = pictures.size();
    // With a single picture, the down arrow never appears and the pager has nowhere to go.
    if (pictures.size() >= 2) {
        auto down = arrowDownBt_;
        platform::View::animate(s.arrowIn, s.arrowDelay, platform::AnimationOptions{}, [down] {
            down->setTransform(QTransform());
            down->setAlpha(1);
        });
    }
}

void LookStudyViewController::onDownBt()
{
    // Never moves past the last page; the button is only hidden, not removed, so a tap there is
    // ignored.
    if (currentPage_ < maxPage_)
        scrollPicWithPage(currentPage_ + 1);
}

void LookStudyViewController::onUpBt()
{
    // Never moves above page 1.
    if (currentPage_ >= 2)
        scrollPicWithPage(currentPage_ - 1);
}

void LookStudyViewController::scrollPicWithPage(qint64 page)
{
    // Touches stay off until changeArrowStateWithPage's completions turn them back on after the
    // scroll settles.
    lookView_->setUserInteractionEnabled(false);
    // Page 3 on a 658-point view scrolls to offset 1316.
    lookScrollView_->setContentOffset(QPointF(0, lookScrollView_->bounds().height() * double(page - 1)), true);
}

void LookStudyViewController::scrollViewWillBeginDragging(platform::ScrollView& scrollView)
{
    (void)scrollView;
    // A drag also turns touches off; pageDidSettle turns them back on through the arrow
    // animations.
    lookView_->setUserInteractionEnabled(false);
}

void LookStudyViewController::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView)
{
    pageDidSettle(scrollView);
}

void LookStudyViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    pageDidSettle(scrollView);
}

void LookStudyViewController::pageDidSettle(platform::ScrollView& scrollView)
{
    const double height = scrollView.bounds().height();
    // Guards the division below against an unsized view.
    if (height <= 0)
        return;
    // Halves count as the next page.
    currentPage_ = qint64(std::round(scrollView.contentOffset().y() / height + 1));
    changeArrowStateWithPage(currentPage_);
}

// An arrow leaves by sliding a quarter of its height the way it points while
// fading out, and comes back from the other side while fading in. The look
// area takes touches again when the arrows have moved.
void LookStudyViewController::changeArrowStateWithPage(qint64 page)
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    if (!arrowDownBt_ || !arrowUpBt_)
        return;
    auto look = lookView_;
    // Each completion turns touches back on whether or not its animation finished.
    const auto touchable = [look](bool) { look->setUserInteractionEnabled(true); };

    auto down = arrowDownBt_;
    const double downQuarter = down->frame().height() / 4;
    // The down arrow leaves on the last page and returns on any other.
    const bool downLeaves = page == maxPage_;
    platform::View::animate(
        s.arrowMove, 0, platform::AnimationOptions{},
        [down, downLeaves, downQuarter] {
            down->setTransform(downLeaves ? QTransform::fromTranslate(0, downQuarter) : QTransform());
            down->setAlpha(downLeaves ? 0 : 1);
        },
        [down, downLeaves, downQuarter, touchable](bool finished) {
            // After it fades out, the arrow is moved to a quarter height above, so its return
            // slides it down into place.
            if (downLeaves)
                down->setTransform(QTransform::fromTranslate(0, -downQuarter));
            touchable(finished);
        });

    auto up = arrowUpBt_;
    const double upQuarter = up->bounds().height() / 4;
    // The up arrow leaves on page 1; on a one-page set, both arrows leave together.
    const bool upLeaves = page == 1;
    platform::View::animate(
        s.arrowMove, 0, platform::AnimationOptions{},
        [up, upLeaves, upQuarter] {
            up->setTransform(upLeaves ? QTransform::fromTranslate(0, -upQuarter) : QTransform());
            up->setAlpha(upLeaves ? 0 : 1);
        },
        [up, upLeaves, upQuarter, touchable](bool finished) {
            // Parked a quarter height below, so a later return slides it up into place.
            if (upLeaves)
                up->setTransform(QTransform::fromTranslate(0, upQuarter));
            touchable(finished);
        });
}

// ---- film and AR ----

void LookStudyViewController::showMoviePlayer()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    movieBackView_->setHidden(false);
    showStudyBtn_->setHidden(false);
    // The player gets the specimen's film path and name.
    moviePlayer_ = std::make_shared<MoviePlayer>(s.movieLayout, item_->lookVideoPath(), item_->name());
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    moviePlayer_->setOnFullScreen([weak](bool enlarged) {
        auto self = weak.lock();
        if (!self)
            return;
        // Full screen hides the study button, and leaving full screen brings it back.
        if (enlarged)
            self->hideStudyButton();
        else
            self->showStudyButton();
    });
    // Embedded without containment: loading the view starts the film.
    movieBackView_->addSubview(moviePlayer_->view());
}

void LookStudyViewController::showARWithItem(const SpecimenItemPtr& item)
{
    // Cancels any earlier marker request before starting a new one.
    if (auto running = std::move(requestAR_))
        running->cancel();
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    requestAR_ = DataManager::loadPicWithPath(item->lookARPath(), [weak](platform::Image picture, bool ok) {
        auto self = weak.lock();
        // A failed load or a null image shows nothing.
        if (self && ok && !picture.isNull())
            self->showARPanel(picture);
    });
    requestAR_->setHudSuperView(contentView_);
    requestAR_->setCache(true);
    requestAR_->startAsynchronous();
}

void LookStudyViewController::showARPanel(const platform::Image& marker)
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    auto panel = std::make_shared<ARViewController>(s.arLayout, marker, item_);
    // Inserted below the study button, so the button stays tappable over the AR view.
    contentView_->insertSubviewBelow(panel->view(), showStudyBtn_.get());
    addChildViewController(panel);
    panel->didMoveToParentViewController(this);
    showStudyBtn_->setHidden(false);
    // The bear pages are hidden here, and their touches are also kept off under the AR panel.
    bearScrollView_->setUserInteractionEnabled(false);
    // Fades in only when the request was not answered from cache.
    if (!(requestAR_ && requestAR_->didUseCachedResponse())) {
        auto shown = panel->view();
        shown->setAlpha(0);
        platform::View::animate(s.lookFade, [shown] { shown->setAlpha(1); });
    }
}

// ---- study ----

void LookStudyViewController::showStudy()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    // Returns once showStudy1 has removed the panel for lacking pictures.
    if (!studyView_ || !studyView_->superview())
        return; // study went for good (too few pictures)
    // Pauses the film while the panel is open; showLook plays it again.
    if (moviePlayer_)
        moviePlayer_->pause();
    // A game row with a prefix uses the bundled pictures and never downloads; the route game falls
    // through to the specimen's own pictures.
    if (const int game = gameIndex(); game >= 0 && !s.games[size_t(game)].studyPictures.isEmpty()) {
        const QString prefix = s.games[size_t(game)].studyPictures;
        showStudy1({platform::Image::named(prefix + QStringLiteral("_study1.jpg")),
                    platform::Image::named(prefix + QStringLiteral("_study2.jpg")),
                    platform::Image::named(prefix + QStringLiteral("_study3.png"))});
        return;
    }
    if (!item_ || item_->studyPics().isEmpty()) {
        // Shows the no-data label over the page's root view instead of opening the panel.
        PublicMethod::HUDOnlyLabelForView(view(), s.noData);
        return;
    }
    // Uses its own slot, so studying never cancels a look batch still loading.
    loadPictures(queueStudy_, item_->studyPics(), &LookStudyViewController::showStudy1);
}

void LookStudyViewController::showStudy1(const QList<DataManager::LoadedPicture>& pictures)
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    // Kept for clickBtn, which reads the second and third pictures.
    studyImageArray_ = pictures;
    // For example, a batch of 2 removes both the panel and its button, so later taps and swipes do
    // nothing.
    if (pictures.size() < s.fewestStudyPictures) {
        // Study is gone for the page's life; the look content stays.
        studyView_->removeFromSuperview();
        showStudyBtn_->removeFromSuperview();
        return;
    }
    showAnswerBtn_->titleLabel()->setFont(s.answerFont);
    // The title's room follows its font.
    showAnswerBtn_->setNeedsLayout();
    fillHolder(studyBackView_, pictures[0]);
    auto panel = studyView_;
    const QPointF centre = lookView_->center();
    // Slides the panel from (1536, 329) to the look area's centre (512, 329).
    platform::View::animate(s.studySlide, [panel, centre] { panel->setCenter(centre); });
}

void LookStudyViewController::clickBtn()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    // Guards the indexing below at 1 and 2.
    if (studyImageArray_.size() < s.fewestStudyPictures)
        return;
    if (showAnswerBtn_->tag() == s.showAnswerTag) {
        // Disabled during the fade, so a second tap cannot open the detail early; the tag changes
        // only when the fade ends.
        showAnswerBtn_->setEnabled(false);
        showAnswerBtn_->setTitle(s.learnMore);
        fillHolder(studyBackView1_, studyImageArray_[1]);
        auto answer = studyBackView1_;
        auto button = showAnswerBtn_;
        platform::View::animate(
            s.studySlide, [answer] { answer->setAlpha(1); },
            [button](bool) {
                button->setTag(lookStudyViewControllerStyle().learnMoreTag);
                button->setEnabled(true);
            });
    } else if (showAnswerBtn_->tag() == s.learnMoreTag) {
        // The third picture becomes the detail's content.
        showStudyDetailWithContent(studyImageArray_[2]);
    }
}

void LookStudyViewController::showStudyDetailWithContent(const DataManager::LoadedPicture& content)
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    // Reuses a detail that is still attached. After showLook detaches it, the next tap builds a
    // new one with the given content.
    if (!studyDetailVC_ || !studyDetailVC_->viewIfLoaded() || !studyDetailVC_->viewIfLoaded()->superview()) {
        studyDetailVC_ = std::make_shared<StudyDetailViewController>(s.detailLayout, infoItem_, content);
        studyDetailVC_->view()->setAlpha(0);
        // Placed under the look button, so the way back stays above the detail.
        studyView_->insertSubviewBelow(studyDetailVC_->view(), lookBt_.get());
        addChildViewController(studyDetailVC_);
        studyDetailVC_->didMoveToParentViewController(this);
    }
    auto button = showAnswerBtn_;
    auto detail = studyDetailVC_->view();
    // The answer button fades out while the detail fades in.
    platform::View::animate(s.studySlide, [button, detail] {
        button->setAlpha(0);
        detail->setAlpha(1);
    });
}

void LookStudyViewController::showLook()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    // Plays the film again, after showStudy paused it.
    if (moviePlayer_)
        moviePlayer_->play();
    auto panel = studyView_;
    const QPointF away = lookView_->center() + QPointF(s.page.width(), 0);
    auto detail = studyDetailVC_ ? studyDetailVC_->view() : nullptr;
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    platform::View::animate(
        s.studySlide,
        [panel, away, detail] {
            // Slides the panel back out to the right, fading any detail away at the same time.
            panel->setCenter(away);
            if (detail)
                detail->setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                // Resets after the slide, so the next opening starts from the question again.
                self->initializeStudyUI();
                self->detachStudyDetail();
            }
        });
}

void LookStudyViewController::initializeStudyUI()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    studyBackView_->setAlpha(1);
    // The answer holder goes transparent but keeps its picture, which clickBtn replaces the next
    // time the answer is revealed.
    studyBackView1_->setAlpha(0);
    for (const auto& old : std::vector<std::shared_ptr<platform::View>>(studyScrollView_->subviews()))
        old->removeFromSuperview();
    // Parks the study scroll view with its centre at (512, −658), above the panel's visible area.
    studyScrollView_->setCenter(QPointF(studyView_->bounds().width() / 2, s.studyParkY));
    studyScrollView_->setContentOffset(QPointF(0, 0));
    // Together with the title below, this returns the button to its reveal-answer state.
    showAnswerBtn_->setTag(s.showAnswerTag);
    showAnswerBtn_->setAlpha(1);
    showAnswerBtn_->setEnabled(true);
    showAnswerBtn_->setTitle(s.showAnswer);
}

void LookStudyViewController::detachStudyDetail()
{
    if (!studyDetailVC_)
        return;
    // Containment is undone in order: willMove to null, view removed, then the controller removed.
    studyDetailVC_->willMoveToParentViewController(nullptr);
    if (auto* shown = studyDetailVC_->viewIfLoaded())
        shown->removeFromSuperview();
    studyDetailVC_->removeFromParentViewController();
}

void LookStudyViewController::hideStudyButton()
{
    const LookStudyViewControllerStyle& s = lookStudyViewControllerStyle();
    auto button = showStudyBtn_;
    // Slides the button 100 points right, off the content area.
    platform::View::animate(s.studyButtonMove,
                            [button, s] { button->setTransform(QTransform::fromTranslate(s.studyButtonOut, 0)); });
}

void LookStudyViewController::showStudyButton()
{
    auto button = showStudyBtn_;
    // An identity transform puts the button back at its frame.
    platform::View::animate(lookStudyViewControllerStyle().studyButtonMove,
                            [button] { button->setTransform(QTransform()); });
}

// ---- appearance ----

void LookStudyViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The observer is added on each appearance and removed in viewDidDisappear under the same page
    // and name, so it is registered only while the page is shown.
    configNavigationBar();
    const std::weak_ptr<LookStudyViewController> weak = sharedAs<LookStudyViewController>();
    platform::NotificationCenter::defaultCenter().addObserver(
        lookStudyViewControllerStyle().signInRequest,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->onLogin();
        },
        this);
}

void LookStudyViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // Loads cancelled here are not asked for again when the page comes back.
    if (auto running = std::move(queue_))
        running->cancelAllOperations();
    if (auto running = std::move(queueStudy_))
        running->cancelAllOperations();
    if (auto running = std::move(requestAR_))
        running->cancel();
    // The film's view is embedded without containment, so its own teardown
    // is run from here.
    if (moviePlayer_)
        moviePlayer_->viewDidDisappear(animated);
    // Stops sign-in requests from reaching a page that is off screen.
    platform::NotificationCenter::defaultCenter().removeObserver(this, lookStudyViewControllerStyle().signInRequest);
}

void LookStudyViewController::configNavigationBar()
{
    // The back action holds a raw pointer to the page.
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void LookStudyViewController::onMenuBt()
{
    // Pops the page only when it sits in a navigation controller.
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// Presents sign-in from this page whenever the observed notification arrives.
void LookStudyViewController::onLogin() { app::signin::present(*this); }
