/*
 * Shows one study sheet as a picture map: the sheet's remote picture with a frame image over it,
 * one tile button for each unanswered question in a fixed slot, and two buttons for the ranking
 * and for answering again. viewDidLoad builds the fixed views and, when the sheet has an id,
 * starts the picture load and the question request. The reply fills questionItems_ and calls
 * initializeUI, which adds the tiles, counts unansweredCount_ and then either shows the buttons or
 * reports the sheet finished. Each tile's tag is its question index plus one, which ties it back
 * to its question in onQuestionBtn, tileForIndex and the quiz's answered callback. The three
 * request handles are cancelled when the page disappears and on destruction, and every callback
 * holds only a weak pointer to the controller.
 */
#include "study/QuestionListViewController.h"

#include "study/QuestionDetailViewController.h"
#include "study/RankViewController.h"
#include "study/StudyCommon.h"

#include "app/RemoteImageLoader.h"
#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"

#include <array>

namespace {

// The question map, in points. The tiles' slots make a puzzle of ten pieces,
// wide (264 x 227) and tall (227 x 264) ones in turn.
struct QuestionListViewControllerStyle {
    // Entry i is the slot of question i; tileFrame returns an empty rect for any index past these
    // ten.
    std::array<QRectF, 10> tiles{{
        {76.5, 176, 264, 227},
        {285, 137, 227, 264},
        {457, 134, 264, 227},
        {666, 95, 227, 264},
        {116, 347, 227, 264},
        {287, 345, 264, 227},
        {496.5, 306, 227, 264},
        {668.5, 304, 264, 227},
        {326.5, 510.5, 227, 264},
        {498.5, 514.5, 264, 227},
    }};
    // Filled with the question's position plus one, so question 0 uses "question1.png".
    QString tilePicture = QStringLiteral("question%1.png");
    QString framePicture = QStringLiteral("question_frame.png");
    QColor background = study::kPaper;
    // backImageView_ and frameImageView_ share this rect, so the frame lies exactly over the
    // picture.
    QRectF picture{0, 110, 1024, 658}; // the sheet's picture and the frame over it
    QRectF rankButton{820, 600, 170, 44};
    QRectF reAnswerButton{820, 660, 170, 44};
    QString rankTitle = QStringLiteral("查看排名");
    QString reAnswerTitle = QStringLiteral("重新答题");
    QColor buttonColour{120, 80, 40};
    double buttonFont = 18;
    // The duration of the tiles' fade-in in initializeUI.
    double fadeIn = 0.25; // seconds
};

// A function-local static, built on the first call and shared by every later one.
const QuestionListViewControllerStyle& questionListViewControllerStyle()
{
    static const QuestionListViewControllerStyle s;
    return s;
}

// The corner radius is half the height, so a 44-point button gets a 22-point radius and fully
// rounded ends.
std::shared_ptr<platform::Button> layoutButton(const QRectF& frame, const QString& title)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->titleLabel()->setFont(platform::Font::boldSystemFontOfSize(questionListViewControllerStyle().buttonFont));
    button->setBackgroundColor(questionListViewControllerStyle().buttonColour);
    button->setCornerRadius(frame.height() / 2);
    return button;
}

} // namespace

// Only stores the sheet; views are built in viewDidLoad and questions are loaded there.
QuestionListViewController::QuestionListViewController(QString nibName, LearnBookItemPtr learnBookItem)
    : platform::ViewController(std::move(nibName))
    , learnBookItem_(std::move(learnBookItem))
{}

// Cancels whichever of the three requests is still pending; the callbacks also lock a weak
// pointer, so a late reply finds no controller.
QuestionListViewController::~QuestionListViewController()
{
    study::cancelRequest(request_);
    study::cancelRequest(postFinishRequest_);
    study::cancelRequest(reAnswerRequest_);
}

// Example: index 9 gives the last slot, while 10 or -1 give QRectF().
QRectF QuestionListViewController::tileFrame(int index)
{
    // Questions past the tenth get a tile of no size: on the map, but unseen
    // and never tapped.
    return index >= 0 && index < int(questionListViewControllerStyle().tiles.size())
               ? questionListViewControllerStyle().tiles[size_t(index)]
               : QRectF();
}

void QuestionListViewController::viewDidLoad()
{
    const QuestionListViewControllerStyle& s = questionListViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);
    // Aspect fill with clipping keeps an oddly shaped picture covering the picture rect without
    // spilling past it.
    backImageView_ = std::make_shared<QVRemoteImageView>(s.picture);
    backImageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    backImageView_->setClipsToBounds(true);
    root->addSubview(backImageView_);
    frameImageView_ = std::make_shared<platform::ImageView>(s.picture);
    root->addSubview(frameImageView_);

    // The buttons keep their target lambdas, so only a weak pointer is captured; a tap after the
    // controller is gone does nothing.
    const std::weak_ptr<QuestionListViewController> weak = sharedAs<QuestionListViewController>();
    rankButton_ = layoutButton(s.rankButton, s.rankTitle);
    rankButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onRank();
    });
    reAnswerButton_ = layoutButton(s.reAnswerButton, s.reAnswerTitle);
    reAnswerButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onReAnswer();
    });
    root->addSubview(rankButton_);
    root->addSubview(reAnswerButton_);
    // Both buttons start transparent until initializeUI or a finish reply decides the sheet is
    // done.
    showButtons(false);

    // loadBackground and loadData both read learnBookItem_, so without a sheet or its sid nothing
    // is loaded and the map stays empty.
    if (learnBookItem_ && learnBookItem_->sid()) {
        loadBackground();
        loadData();
    }
}

void QuestionListViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // Runs on every appearance, so the back button is reinstalled after returning from the quiz or
    // the ranking.
    configNavigationBar();
}

void QuestionListViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    // A finish or reset still on its way then changes nothing.
    study::cancelRequest(request_);
    study::cancelRequest(postFinishRequest_);
    study::cancelRequest(reAnswerRequest_);
}

void QuestionListViewController::configNavigationBar() { study::installBackButton(*this); }

void QuestionListViewController::loadBackground()
{
    // Drops any load still running for this view before pointing it at the sheet's picture.
    QVRemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(backImageView_.get());
    backImageView_->setImageURL(QUrl(DataManager::getImageURLWithPath(learnBookItem_->bgpic())));
}

void QuestionListViewController::reloadSheet()
{
    // The map starts again from the sheet's picture, which is taken down and
    // loaded again like the first time.
    backImageView_->setImage(platform::Image());
    loadBackground();
    loadData();
}

void QuestionListViewController::showButtons(bool shown)
{
    rankButton_->setAlpha(shown ? 1 : 0);
    reAnswerButton_->setAlpha(shown ? 1 : 0);
}

std::shared_ptr<platform::Button> QuestionListViewController::tileForIndex(int index) const
{
    // Returns null before the view is loaded, instead of loading the view just to search it.
    if (!isViewLoaded())
        return nullptr;
    // A linear search for the first subview with tag index + 1 (index 0 looks for tag 1); the cast
    // yields null if that subview is not a Button.
    for (const auto& subview : viewIfLoaded()->subviews()) {
        if (subview->tag() == index + 1)
            return std::dynamic_pointer_cast<platform::Button>(subview);
    }
    return nullptr;
}

void QuestionListViewController::loadData()
{
    // A repeated call cancels the earlier request, so only the latest reply builds tiles.
    study::cancelRequest(request_);
    const std::weak_ptr<QuestionListViewController> weak = sharedAs<QuestionListViewController>();
    request_ = study::startRequest(
        DataManager::loadQuestionItemsForLearnBookID(learnBookItem_->sid(), DataManager::getUser(),
                                                     [weak](QList<QuestionItemPtr> questions, bool ok) {
                                                         auto self = weak.lock();
                                                         // A failed, empty or late reply leaves the map and
                                                         // any earlier questionItems_ unchanged.
                                                         if (!self || !ok || questions.isEmpty())
                                                             return;
                                                         self->questionItems_ = questions;
                                                         self->initializeUI();
                                                     }),
        view());
}

void QuestionListViewController::initializeUI()
{
    const QuestionListViewControllerStyle& s = questionListViewControllerStyle();
    auto root = view();
    // Recounted from zero on each build.
    unansweredCount_ = 0;
    frameImageView_->setAlpha(1);
    backImageView_->setAlpha(1);
    // The frame image is only set once questions have arrived.
    frameImageView_->setImage(platform::Image::named(s.framePicture));

    const std::weak_ptr<QuestionListViewController> weak = sharedAs<QuestionListViewController>();
    // Answered questions are skipped but keep their slot, so the other tiles do not shift.
    // Example: with question 1 finished and questions 0 and 2 not, tiles go to slots 0 and 2 with
    // tags 1 and 3, and unansweredCount_ becomes 2.
    for (int i = 0; i < questionItems_.size(); ++i) {
        if (questionItems_[i]->isFinished())
            continue;
        ++unansweredCount_;
        auto tile = std::make_shared<platform::Button>(tileFrame(i));
        // Starts invisible so that the animation below fades it in.
        tile->setAlpha(0);
        tile->setTag(i + 1);
        tile->setImage(platform::Image::named(s.tilePicture.arg(i + 1)));
        tile->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
            if (auto self = weak.lock())
                self->onQuestionBtn(static_cast<platform::Button&>(sender));
        });
        root->addSubview(tile);
    }

    // Fades in every Button among the root's subviews whose tag is 1 or more.
    platform::View::animate(s.fadeIn, [root] {
        for (const auto& subview : root->subviews()) {
            if (subview->tag() >= 1 && dynamic_cast<platform::Button*>(subview.get()))
                subview->setAlpha(1);
        }
    });

    // A used time above zero is read as the sheet already having been reported finished. Example:
    // all answered with usedTime 0 shows no buttons and calls finishLearnBook; with usedTime 120
    // the buttons show at once.
    const bool timed = model::Value(learnBookItem_->usedTime()).longLongValue() > 0;
    showButtons(unansweredCount_ == 0 && timed);
    if (unansweredCount_ == 0 && !timed)
        finishLearnBook();
}

void QuestionListViewController::finishLearnBook()
{
    // Every question is answered but the server has no time for the sheet:
    // the sheet was never reported finished.
    study::cancelRequest(postFinishRequest_);
    const std::weak_ptr<QuestionListViewController> weak = sharedAs<QuestionListViewController>();
    // The buttons appear only when the reply succeeds and carries achievement text; otherwise they
    // stay hidden.
    postFinishRequest_ = study::startRequest(DataManager::postFinishAllQuestionsForLearnBookID(
                                                 learnBookItem_->sid(), DataManager::getUser(),
                                                 [weak](QJsonValue result, bool ok) {
                                                     auto self = weak.lock();
                                                     if (self && ok && !study::achievementText(result).isEmpty())
                                                         self->showButtons(true);
                                                 }),
                                             view());
}

// Does nothing unless the controller sits in a navigation stack.
void QuestionListViewController::onQuestionBtn(platform::Button& tile)
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    // tag minus one gives the question index, so the quiz gets the whole list and opens at that
    // question; RankViewController opens the same quiz at 0 with true as the last argument.
    auto quiz = std::make_shared<QuestionDetailViewController>(QStringLiteral("QuestionDetailViewController"),
                                                               questionItems_, learnBookItem_, tile.tag() - 1, false);
    const std::weak_ptr<QuestionListViewController> weak = sharedAs<QuestionListViewController>();
    quiz->setDidFinishOneQuestion([weak](qint64 index) {
        auto self = weak.lock();
        if (!self)
            return;
        // The count drops even if no view with that tag is found. Example: with 3 unanswered, the
        // third callback brings it to 0 and shows the buttons, here without calling
        // finishLearnBook.
        if (auto answered = self->view()->viewWithTag(int(index) + 1))
            answered->removeFromSuperview();
        if (--self->unansweredCount_ == 0)
            self->showButtons(true);
    });
    quiz->setNeedReAnswer([weak] {
        // The quiz has already cleared the sheet on the server.
        if (auto self = weak.lock())
            self->reloadSheet();
    });
    quiz->setNeedShowRank([weak] {
        if (auto self = weak.lock())
            self->onRank();
    });
    navigation->pushViewController(quiz, true);
}

// The ranking page gets the sheet and the current question list, and its re-answer action comes
// back to onReAnswer.
void QuestionListViewController::onRank()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    auto rank =
        std::make_shared<RankViewController>(QStringLiteral("RankViewController"), learnBookItem_, questionItems_);
    const std::weak_ptr<QuestionListViewController> weak = sharedAs<QuestionListViewController>();
    rank->setNeedReAnswer([weak] {
        if (auto self = weak.lock())
            self->onReAnswer();
    });
    navigation->pushViewController(rank, true);
}

// Asks the server to reset the sheet; only a reply with both success and ok reloads the map.
void QuestionListViewController::onReAnswer()
{
    study::cancelRequest(reAnswerRequest_);
    const std::weak_ptr<QuestionListViewController> weak = sharedAs<QuestionListViewController>();
    reAnswerRequest_ = study::startRequest(
        DataManager::refreshOneLearnBookForLearnBookID(learnBookItem_->sid(), DataManager::getUser(),
                                                       [weak](bool success, bool ok) {
                                                           auto self = weak.lock();
                                                           if (self && success && ok)
                                                               self->reloadSheet();
                                                       }),
        view());
}
