/*
 * Builds and runs one page of the bear's-diet game from a fixed style of points and seconds. The
 * constructor lays out the background, the plate just off the left edge, the foods as
 * drag-and-drop views whose delegate is the page, the hidden label and badge, and the transparent
 * page buttons. Page 0 also schedules the plate's slide and the help. The delegate methods then
 * play the game: a food is lifted on start and dimmed over the plate. When it leaves the plate
 * after the finger lifts, a right food is swapped for a smaller copy and removed from
 * rightFoodTags_. Once that list is empty the buttons fade in, and clickedBtn asks the host
 * through moveToIndex_ for the neighbouring page.
 */
#include "study/BearEatFoodView.h"

#include "platform/Font.h"

#include <array>

namespace {

// A page of the bear's diet, in points (the page's own coordinates).
struct BearEatFoodViewStyle {
    double plateWidth = 131;
    double plateTop = 10;
    double plateCentreX = 65;
    // Indexed by the food's position in foodImages, which is also its tag; images past the sixth
    // get no frame and are never shown.
    std::array<QRectF, 6> foods{QRectF(26, 42, 95, 95),   QRectF(105, 120, 120, 95), QRectF(141, 226, 95, 95),
                                QRectF(144, 333, 95, 95), QRectF(115, 437, 95, 95),  QRectF(38, 506, 95, 95)};
    // Food 1 stands further left on page 3, food 5 on pages 2 and 3.
    double food1XOnPage3 = 99;
    double food5XOnPage2 = 30;
    double food5XOnPage3 = 28;
    // The plate's band at the left edge, given to every food as its only forbidden frame; entering
    // and leaving it drive the dimming and the placing.
    QRectF dropRegion{0, 205, 85, 250};
    QRectF instruction{10, 290, 100, 80};
    QString instructionText = QStringLiteral("把它喜欢的食物拖入盘中");
    platform::Font instructionFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    QRectF badge{10, 300, 59, 59};
    QRectF nextBtn{900, 610, 100, 30};
    QRectF preBtn{780, 610, 100, 30};
    QString nextTitle = QStringLiteral("下一页");
    QString preTitle = QStringLiteral("上一页");
    platform::Font buttonFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    int nextTag = 1;
    int preTag = 2;
    int lastPage = 3;
    // Placed foods: scale and where they stack down the plate.
    double placedScale = 0.75;
    double placedX = 40;
    double placedTop = 100;
    double placedStep = 60;
    int placedSlots = 6;
    // Help of page 0.
    QRectF helpFood{26, 42, 95, 95};
    QRectF hand{80, 80, 50, 50};
    // The shared translation of the hand and the food copy in the help: the copy's frame moves
    // from (26, 42) to (-4, 284), over the plate's band.
    QPointF helpMove{-30, 242};
    QColor dim = QColor::fromRgbF(0, 0, 0, 0.5);
    // Seconds.
    double plateDelay = 1.0;
    double helpDelay = 1.5;
    double plateSlide = 0.5;
    double helpDrag = 1.5;
    double helpFade = 0.25;
    double dragStep = 0.25;
    double liftScale = 1.5;
    double overPlateAlpha = 0.5;
};

// Built once on first use and shared by every page.
const BearEatFoodViewStyle& bearEatFoodViewStyle()
{
    static const BearEatFoodViewStyle s;
    return s;
}

// Food 5 on page 2, for example, is (30, 506, 95, 95) rather than (38, 506, ...). The index must
// be 0 to 5, since at() throws otherwise; the constructor's loop keeps to that range.
QRectF foodFrame(int index, int page)
{
    const BearEatFoodViewStyle& st = bearEatFoodViewStyle();
    QRectF f = st.foods.at(size_t(index));
    if (index == 1 && page == 3)
        f.moveLeft(st.food1XOnPage3);
    if (index == 5 && page == 2)
        f.moveLeft(st.food5XOnPage2);
    if (index == 5 && page == 3)
        f.moveLeft(st.food5XOnPage3);
    return f;
}

// Starts transparent: a button appears only once every right food on the page is placed.
std::shared_ptr<platform::Button> pageButton(const QRectF& frame, const QString& title, int tag)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->setBackgroundColor(Qt::black);
    button->titleLabel()->setFont(bearEatFoodViewStyle().buttonFont);
    button->setTag(tag);
    button->setAlpha(0);
    return button;
}

} // namespace

BearEatFoodView::BearEatFoodView(const QRectF& frame, const platform::Image& backGroundImage,
                                 const std::vector<platform::Image>& foodImages, const QList<int>& rightAnswerTags,
                                 int viewTag)
    : platform::View(frame)
    , rightFoodTags_(rightAnswerTags)
{
    const BearEatFoodViewStyle& st = bearEatFoodViewStyle();
    // The help runs first.
    if (viewTag == 0)
        setUserInteractionEnabled(false);
    setTag(viewTag);

    auto background = std::make_shared<platform::ImageView>(bounds());
    background->setImage(backGroundImage);
    addSubview(background);

    // One plate width left of the page, so it starts just out of sight; showBigPlate later slides
    // its centre to x 65.
    bigPlate_ =
        std::make_shared<platform::ImageView>(QRectF(-st.plateWidth, st.plateTop, st.plateWidth, bounds().height()));
    bigPlate_->setImage(platform::Image::named(QStringLiteral("bear_plate_big.png")));
    addSubview(bigPlate_);

    // Surplus images or surplus frames are dropped; the loop runs for the smaller of the two
    // counts.
    const int count = std::min<int>(int(foodImages.size()), int(st.foods.size()));
    for (int i = 0; i < count; ++i) {
        auto food = std::make_shared<platform::DragDropView>(foodImages[size_t(i)], foodFrame(i, viewTag),
                                                             std::vector<QRectF>{st.dropRegion}, this);
        // The tag is the index into foodImages, the same numbers rightAnswerTags holds.
        food->setTag(i);
        foodViews_.push_back(food);
        addSubview(food);
    }

    statusLabel_ = std::make_shared<platform::Label>(st.instruction);
    statusLabel_->setText(st.instructionText);
    statusLabel_->setFont(st.instructionFont);
    statusLabel_->setTextColor(Qt::black);
    statusLabel_->setBackgroundColor(Qt::transparent);
    statusLabel_->setNumberOfLines(2);
    statusLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    // Centred over the plate's dish, which the plate's picture centres under
    // this label: the lines keep off the dish's rim.
    statusLabel_->setTextAlignment(platform::TextAlignment::Center);
    statusLabel_->setAlpha(0);
    addSubview(statusLabel_);

    // No step of the game shows the badge; it is kept hidden.
    rightImageView_ = std::make_shared<platform::ImageView>(st.badge);
    rightImageView_->setImage(platform::Image::named(QStringLiteral("bear_right.png")));
    rightImageView_->setAlpha(0);
    addSubview(rightImageView_);

    buildButtons();

    if (viewTag == 0) {
        // These capture a raw this; their ids stay in pending_ and the destructor cancels them, so
        // neither runs after the page is gone.
        pending_.push_back(platform::performAfterDelay(st.plateDelay, [this] { showBigPlate(); }));
        pending_.push_back(platform::performAfterDelay(st.helpDelay, [this] { showHandAnimation(); }));
    }
}

BearEatFoodView::~BearEatFoodView()
{
    for (platform::Clock::Id id : pending_)
        platform::Clock::shared().cancel(id);
}

void BearEatFoodView::buildButtons()
{
    const BearEatFoodViewStyle& st = bearEatFoodViewStyle();
    nextBtn_ = pageButton(st.nextBtn, st.nextTitle, st.nextTag);
    preBtn_ = pageButton(st.preBtn, st.preTitle, st.preTag);
    // Both buttons go to clickedBtn, which tells them apart by tag.
    for (const auto& button : {nextBtn_, preBtn_}) {
        // The buttons live and die with the page.
        button->addTarget(platform::ControlEvent::TouchUpInside,
                          [this](platform::Control& sender) { clickedBtn(static_cast<platform::Button&>(sender)); });
        addSubview(button);
    }
}

void BearEatFoodView::showPlate()
{
    // A visible button means the page is done and its plate is already in, so no second slide is
    // scheduled.
    if (nextBtn_->alpha() != 0 || preBtn_->alpha() != 0)
        return;
    const std::weak_ptr<BearEatFoodView> weak = sharedAs<BearEatFoodView>();
    pending_.push_back(platform::performAfterDelay(bearEatFoodViewStyle().plateDelay, weak, [weak] {
        if (auto self = weak.lock())
            self->showBigPlate();
    }));
}

void BearEatFoodView::showBigPlate()
{
    const std::weak_ptr<BearEatFoodView> weak = sharedAs<BearEatFoodView>();
    // Only x moves. The label fades in on completion, through a weak pointer in case the page was
    // dropped while the slide ran.
    platform::View::animate(
        bearEatFoodViewStyle().plateSlide,
        [this] { bigPlate_->setCenter(QPointF(bearEatFoodViewStyle().plateCentreX, bigPlate_->center().y())); },
        [weak](bool) {
            if (auto self = weak.lock())
                self->statusLabel_->setAlpha(1);
        });
}

void BearEatFoodView::showHandAnimation()
{
    const BearEatFoodViewStyle& st = bearEatFoodViewStyle();
    // A half-black cover over the whole page. It is added after the foods, so it darkens them,
    // while the copy and hand added after it stay bright.
    auto dim = std::make_shared<platform::ImageView>(bounds());
    dim->setBackgroundColor(st.dim);
    addSubview(dim);

    auto copy = std::make_shared<platform::ImageView>(st.helpFood);
    copy->setImage(platform::Image::named(QStringLiteral("bear_food1.png")));
    addSubview(copy);

    std::vector<std::shared_ptr<platform::DragDropView>> firstFoods;
    // Only the food tagged 0 hides, so the copy seems to be that food moving; the final fade shows
    // it again.
    for (const auto& food : foodViews_) {
        if (food->tag() == 0) {
            food->setAlpha(0);
            firstFoods.push_back(food);
        }
    }

    auto hand = std::make_shared<platform::ImageView>(st.hand);
    hand->setImage(platform::Image::named(QStringLiteral("bear_hand.png")));
    addSubview(hand);

    const std::weak_ptr<BearEatFoodView> weak = sharedAs<BearEatFoodView>();
    platform::View::animate(
        st.helpDrag,
        [&] {
            const QTransform move = QTransform::fromTranslate(st.helpMove.x(), st.helpMove.y());
            copy->setTransform(move);
            hand->setTransform(move);
        },
        [weak, dim, copy, hand, firstFoods](bool) {
            // The help views stay in the page, invisible.
            platform::View::animate(
                bearEatFoodViewStyle().helpFade,
                [&] {
                    dim->setAlpha(0);
                    copy->setAlpha(0);
                    hand->setAlpha(0);
                    for (const auto& food : firstFoods)
                        food->setAlpha(1);
                },
                [weak](bool) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    // Touches come back first, then the host hears through didFinishHelp_ that the
                    // help is over.
                    self->setUserInteractionEnabled(true);
                    if (self->didFinishHelp_)
                        self->didFinishHelp_();
                });
        });
}

void BearEatFoodView::clickedBtn(const platform::Button& sender)
{
    // Without a host callback the buttons do nothing.
    if (!moveToIndex_)
        return;
    // Next asks for tag + 1, the other button for tag - 1, so on page 2 they ask for 3 and 1. Page
    // 0 never shows preBtn and the last page never shows nextBtn, so no index past 0 to 3 is asked
    // for.
    moveToIndex_(sender.tag() == bearEatFoodViewStyle().nextTag ? tag() + 1 : tag() - 1);
}

void BearEatFoodView::dragDropViewDidStartDragging(platform::DragDropView& view)
{
    // Cleared at each start, so only a leave that comes after the release counts as a drop.
    isEndDrag_ = false;
    platform::View::animate(bearEatFoodViewStyle().dragStep, [&] {
        view.setTransform(QTransform::fromScale(bearEatFoodViewStyle().liftScale, bearEatFoodViewStyle().liftScale));
        rightImageView_->setAlpha(0);
    });
}

void BearEatFoodView::dragDropViewDidEndDragging(platform::DragDropView& view)
{
    isEndDrag_ = true;
    platform::View::animate(bearEatFoodViewStyle().dragStep, [&] { view.setTransform(QTransform()); });
}

void BearEatFoodView::dragDropViewDidEnterForbiddenFrame(platform::DragDropView& view, int index)
{
    (void)index;
    platform::View::animate(bearEatFoodViewStyle().dragStep,
                            [&] { view.setAlpha(bearEatFoodViewStyle().overPlateAlpha); });
}

void BearEatFoodView::dragDropViewDidLeaveForbiddenFrame(platform::DragDropView& view, int index)
{
    (void)index;
    const BearEatFoodViewStyle& st = bearEatFoodViewStyle();
    // Leaving after the finger lifted means the food was released over the plate.
    if (isEndDrag_) {
        if (rightFoodTags_.contains(view.tag())) {
            // n counts the right foods still to place, read before this one is removed. Copies
            // therefore stack downward: with three right foods they are centred at y 280, 340 and
            // 400.
            const int n = int(rightFoodTags_.size());
            view.setHidden(true);
            auto placed = std::make_shared<platform::ImageView>(view.imageView()->frame());
            placed->setImage(view.imageView()->image());
            placed->setTransform(QTransform::fromScale(st.placedScale, st.placedScale));
            placed->setCenter(QPointF(st.placedX, st.placedTop + st.placedStep * (st.placedSlots - n)));
            addSubview(placed);
            placedFoods_.push_back(placed);
            // removeAll also drops repeats of the tag, so a tag listed twice needs only one drop.
            rightFoodTags_.removeAll(view.tag());
            platform::View::animate(st.dragStep, [&] {
                // The check runs inside the animation block, so the buttons fade in only on the
                // drop that empties the list.
                if (!rightFoodTags_.isEmpty())
                    return;
                if (tag() != 0)
                    preBtn_->setAlpha(1);
                if (tag() != st.lastPage)
                    nextBtn_->setAlpha(1);
            });
        }
        platform::View::animate(st.dragStep, [&] {
            // The instruction hides after the first release over the plate, right or wrong.
            if (statusLabel_->alpha() == 1)
                statusLabel_->setAlpha(0);
        });
    }
    // Each leave restores the full alpha that entering the plate had halved.
    view.setAlpha(1);
}
