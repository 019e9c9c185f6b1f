/*
 * Builds a study sheet's card from a style table, with one look per card type chosen by lookOf,
 * and lays out a top picture and a square bottom button that holds white labels. setItem picks
 * both pictures by the theme number of the sheet's name. A type-0 card shows the sheet's score or
 * a prompt; a type-1 card shows its own counters. Those counters change through plusScore and
 * minusTime and, between startCountTime and stopCountTime, through a repeating one-second timer,
 * where noTickYet_ makes a stop before the first tick still count a second. The sway methods share
 * swayStart_ and swayPausedAt_, so a resumed sway goes on from where it was paused.
 */
#include "study/PugongyingView.h"

#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/GestureRecognizer.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

#include <QtMath>

#include <algorithm>
#include <array>

using namespace platform;

namespace {

// A label's place in the bottom button: y and height; the width is the button's.
struct Row {
    double y = 0;
    double height = 0;
};

// One look per card type: 0 in the carousel, 1 as the score card.
struct Look {
    // For a card 200 wide, the button is 112.8 square on a carousel card and 180 square on a score
    // card.
    double side; // of the bottom button, in card widths
    Row score;
    Row time;
    double timeFont;
    // On a carousel card 112.8 wide, the caption sits at 112.8 - 50 = 62.8.
    Row caption; // type 0: y counts from the button's bottom
    double captionFont;
    QString captionText;
    double digitsFont; // the score's digits
    double unitFont;   // its "分"
};

struct PugongyingViewStyle {
    // A card 200 wide gets a top picture 253.2 high.
    double topHeight = 1.266; // the top picture, in card widths
    std::array<Look, 2> looks{{
        {0.564, {17, 55}, {75, 20}, 19, {50, 34}, 22, QStringLiteral("查看详情"), 55, 20},
        {0.9, {35, 55}, {140, 23}, 23, {111, 24}, 24, QStringLiteral("耗时"), 66, 24},
    }};
    Row prompt{35, 50};
    double promptFont = 33;
    QString promptText = QStringLiteral("请答题");
    QString unit = QStringLiteral("分");
    QColor text = Qt::white;
    // The position in this list, counted from 1, is the theme number; the first word found in the
    // name wins.
    QStringList themeWords{QStringLiteral("生存智慧"), QStringLiteral("演化之道"), QStringLiteral("起源之谜"),
                           QStringLiteral("生命长河"), QStringLiteral("未来之路"), QStringLiteral("Quorvel故事"),
                           QStringLiteral("生态万象"), QStringLiteral("缤纷生命"), QStringLiteral("人地之缘"),
                           QStringLiteral("大地探珍")};
    QString topPicture = QStringLiteral("learnbook_top%1.png");
    QString bottomPicture[2] = {QStringLiteral("learnbook_bottom%1.png"),
                                QStringLiteral("learnbook_bottom_detail%1.png")};
    double tick = 1.0;      // seconds
    double swayAngle = 3.0; // degrees either way
    double swaySwing = 1.5; // seconds from one side to the other
};

const PugongyingViewStyle& pugongyingViewStyle()
{
    static const PugongyingViewStyle s;
    return s;
}

// Any type other than 0, negative ones too, takes the score card's look.
const Look& lookOf(qint64 type) { return pugongyingViewStyle().looks[type == 0 ? 0 : 1]; }

std::shared_ptr<Label> whiteLabel(const QRectF& frame, const Font& font)
{
    auto label = std::make_shared<Label>(frame);
    label->setTextColor(pugongyingViewStyle().text);
    label->setTextAlignment(TextAlignment::Center);
    label->setFont(font);
    return label;
}

// The sway and the hold use the same key, so adding either one replaces the other.
const QString kSwayKey = QStringLiteral("blowFlower");

// A turn of the top picture about its bottom centre (the view turns about
// its centre, which lies half its height above).
QTransform swayTransform(double degrees, double height)
{
    // Qt applies the left factor first: the bottom centre, which lies at (0, h/2) from the view's
    // centre, moves to the origin, turns there and moves back, so it stays fixed while the picture
    // tilts.
    return QTransform::fromTranslate(0, -height / 2) * makeRotation(qDegreesToRadians(degrees)) *
           QTransform::fromTranslate(0, height / 2);
}

} // namespace

PugongyingView::PugongyingView(const QRectF& frame, qint64 type)
    : PugongyingView(frame, type, 0, 0)
{}

PugongyingView::PugongyingView(const QRectF& frame, qint64 type, qint64 initialScore, qint64 initialTime)
    : View(frame)
    , type_(type)
    , currentScore_(initialScore)
    , currentTime_(initialTime)
{
    setBackgroundColor(Qt::transparent);
    buildViews();
}

PugongyingView::~PugongyingView()
{
    // Stops a running clock when the card goes away; the tick also checks a weak pointer.
    if (timer_) {
        timer_->invalidate();
    }
}

void PugongyingView::buildViews()
{
    const PugongyingViewStyle& s = pugongyingViewStyle();
    const Look& look = lookOf(type_);
    const double w = bounds().width();
    const double side = look.side * w;

    topImageView_ = std::make_shared<ImageView>(QRectF(0, 0, w, s.topHeight * w));
    // The top picture takes taps too, so a tap on either part reaches onShowDetail.
    topImageView_->setUserInteractionEnabled(true);
    topImageView_->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { onShowDetail(); }));
    addSubview(topImageView_);

    // Under the top picture on a carousel card; at the card's bottom edge,
    // over the picture, on a score card.
    const double buttonTop = type_ == 0 ? s.topHeight * w : bounds().height() - side;
    bottomButton_ = std::make_shared<Button>(QRectF(w / 2 - side / 2, buttonTop, side, side));
    bottomButton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { onShowDetail(); });
    addSubview(bottomButton_);

    // Each row is a frame inside the button and always spans its full width.
    auto rowFrame = [side](const Row& row) { return QRectF(0, row.y, side, row.height); };
    scoreLabel_ = whiteLabel(rowFrame(look.score), Font::systemFontOfSize(look.digitsFont));
    timeLabel_ = whiteLabel(rowFrame(look.time), Font::boldSystemFontOfSize(look.timeFont));
    const Row caption = type_ == 0 ? Row{side - look.caption.y, look.caption.height} : look.caption;
    captionLabel_ = whiteLabel(rowFrame(caption), Font::boldSystemFontOfSize(look.captionFont));
    captionLabel_->setText(look.captionText);
    bottomButton_->addSubview(scoreLabel_);
    bottomButton_->addSubview(timeLabel_);
    // promptLabel_ stays null on type-1 cards; setItem returns early for them before it touches
    // the prompt.
    if (type_ == 0) {
        promptLabel_ = whiteLabel(rowFrame(s.prompt), Font::boldSystemFontOfSize(s.promptFont));
        promptLabel_->setText(s.promptText);
        bottomButton_->addSubview(promptLabel_);
    }
    bottomButton_->addSubview(captionLabel_);
}

int PugongyingView::themeNumber(const QString& name)
{
    const QStringList& words = pugongyingViewStyle().themeWords;
    for (int i = 0; i < words.size(); ++i) {
        if (name.contains(words[i])) {
            // Adding 1 keeps 0 free for "no theme".
            return i + 1;
        }
    }
    return 0;
}

QString PugongyingView::timeText(qint64 seconds)
{
    // For 3725 seconds: h = 1, m = 125 / 60 = 2, s = 3725 - 3600 - 120 = 5, giving "01:02:05".
    // Division truncates toward zero, so -5 gives "00:00:-5".
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds - 3600 * h) / 60;
    const qint64 s = seconds - 3600 * h - 60 * m;
    return QString::asprintf("%02lld:%02lld:%02lld", h, m, s);
}

void PugongyingView::setItem(const LearnBookItemPtr& item)
{
    const PugongyingViewStyle& s = pugongyingViewStyle();
    item_ = item;
    const int theme = item ? themeNumber(item->name()) : 0;
    const int typeIndex = type_ == 0 ? 0 : 1;
    // Theme 0 (no item, or no theme word in its name) clears both pictures.
    topImageView_->setImage(theme ? Image::named(s.topPicture.arg(theme)) : Image());
    bottomButton_->setImage(theme ? Image::named(s.bottomPicture[typeIndex].arg(theme)) : Image());

    // A score card ignores the sheet's score and time, and its button stops taking touches.
    if (type_ != 0) {
        bottomButton_->setUserInteractionEnabled(false);
        showScore(currentScore_);
        timeLabel_->setText(timeText(currentTime_));
        return;
    }
    // A nil score or a score of 0 or less shows the prompt instead of the score and time.
    const bool scored = item && !item->score().isNil() && item->score().longLongValue() > 0;
    scoreLabel_->setHidden(!scored);
    timeLabel_->setHidden(!scored);
    promptLabel_->setHidden(scored);
    if (scored) {
        showScore(item->score().longLongValue());
        // "(null)" and other texts that are no number read as 0.
        timeLabel_->setText(timeText(model::Value(item->usedTime()).longLongValue()));
    }
}

void PugongyingView::showScore(qint64 score)
{
    const Look& look = lookOf(type_);
    // The digits use the regular font at digitsFont size; the unit after them is bold at unitFont
    // size.
    AttributedString text(QString::number(score), TextAttributes(Font::systemFontOfSize(look.digitsFont)));
    text.append(pugongyingViewStyle().unit, TextAttributes(Font::boldSystemFontOfSize(look.unitFont)));
    scoreLabel_->setAttributedText(text);
}

void PugongyingView::plusScore(qint64 points)
{
    currentScore_ += points;
    showScore(currentScore_);
}

void PugongyingView::minusTime(qint64 seconds)
{
    // This stops the clock directly rather than through stopCountTime, so the extra second of an
    // untimed period is not added.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    currentTime_ -= seconds;
    timeLabel_->setText(timeText(currentTime_));
}

void PugongyingView::startCountTime()
{
    if (type_ == 0) {
        return;
    }
    noTickYet_ = true;
    // The weak pointer keeps the repeating timer from holding the view alive; once the view is
    // gone, the next tick invalidates the timer. weak_from_this is empty unless a shared_ptr owns
    // the view, and the timer then stops on its first tick.
    const std::weak_ptr<View> weak = weak_from_this();
    // An earlier timer keeps running: callers stop the clock before starting it.
    timer_ = Timer::scheduled(pugongyingViewStyle().tick, true, [weak](Timer& timer) {
        // The weak pointer was taken from this object, so the cast back to PugongyingView is
        // exact.
        auto self = std::static_pointer_cast<PugongyingView>(weak.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        self->setTime();
    });
}

void PugongyingView::setTime()
{
    noTickYet_ = false;
    ++currentTime_;
    timeLabel_->setText(timeText(currentTime_));
}

void PugongyingView::stopCountTime()
{
    if (type_ == 0) {
        return;
    }
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    // A period stopped before its first tick still counts one second; the
    // flag stays until a tick clears it.
    if (noTickYet_) {
        // Stopped 0.4 s after the start, the period counts 1 second; with ticks at 1 s and 2 s and
        // a stop at 2.5 s, it counts 2.
        ++currentTime_;
        timeLabel_->setText(timeText(currentTime_));
    }
}

void PugongyingView::onShowDetail()
{
    if (type_ != 0) {
        return;
    }
    // item_ is null here if setItem was never called or was given null.
    if (willShowQuestion_) {
        willShowQuestion_(item_);
    }
}

void PugongyingView::blowFlower()
{
    const double h = topImageView_->bounds().height();
    BasicAnimation sway(QStringLiteral("transform"));
    // The picture swings from -3 to +3 degrees in 1.5 s and back, eased, forever.
    sway.setFromValue(QVariant::fromValue(swayTransform(-pugongyingViewStyle().swayAngle, h)));
    sway.setToValue(QVariant::fromValue(swayTransform(pugongyingViewStyle().swayAngle, h)));
    sway.setDuration(pugongyingViewStyle().swaySwing);
    sway.setAutoreverses(true);
    sway.setRepeatCount(BasicAnimation::kRepeatForever);
    sway.setTimingFunction(TimingFunction::easeInEaseOut());
    // Resuming goes on from where the sway was paused.
    swayStart_ = Clock::shared().now() - std::max(0.0, swayPausedAt_);
    // -1 marks the sway as not paused.
    swayPausedAt_ = -1;
    sway.setBeginTime(swayStart_);
    topImageView_->addAnimation(kSwayKey, sway);
}

void PugongyingView::pauseBlowFlower()
{
    // With no sway, or one already paused, nothing happens; a second pause would otherwise
    // overwrite the saved phase.
    if (!topImageView_->animationForKey(kSwayKey) || swayPausedAt_ >= 0) {
        return;
    }
    swayPausedAt_ = Clock::shared().now() - swayStart_;
    // Held where it is until resumed.
    BasicAnimation hold(QStringLiteral("transform"));
    // The presentation transform is the one on screen mid-swing, so the picture freezes at its
    // present angle.
    const QVariant shown = QVariant::fromValue(topImageView_->presentation().transform);
    hold.setFromValue(shown);
    hold.setToValue(shown);
    // Equal from and to values over a distant-future duration keep the picture still until
    // blowFlower replaces this animation.
    hold.setDuration(Clock::distantFuture());
    topImageView_->addAnimation(kSwayKey, hold);
}

void PugongyingView::resumeBlowFlower()
{
    // Only a paused sway resumes, so a sway that is running is never restarted from its beginning.
    if (swayPausedAt_ >= 0) {
        blowFlower();
    }
}
