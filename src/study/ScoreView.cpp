/*
 * Draws a question's badge as two stacked labels, the score in large digits with a small bold unit
 * above the time, and runs its clock. A repeating one-second timer calls setTime, which adds one
 * to count_ and shows it. The stop methods cancel that timer and then either discard the count or
 * return it.
 */
#include "study/ScoreView.h"

#include "platform/Clock.h"
#include "platform/Font.h"
#include "platform/GestureRecognizer.h"

using namespace platform;

namespace {

struct ScoreViewStyle {
    QColor normal{196, 131, 131};
    QColor selected{139, 11, 15};
    double digitsFont = 42;
    double unitFont = 8;
    double timeFont = 20;
    double overlap = 5; // the time label reaches this far up into the score's
    QString unit = QStringLiteral("分");
    double tick = 1.0; // seconds
};

const ScoreViewStyle& scoreViewStyle()
{
    static const ScoreViewStyle s;
    return s;
}

} // namespace

ScoreView::ScoreView(const QRectF& frame, const model::Value& score, const QString& time)
    : View(frame)
{
    const ScoreViewStyle& s = scoreViewStyle();
    const double w = bounds().width();
    const double h = bounds().height();
    setBackgroundColor(s.normal);
    scoreLabel_ = std::make_shared<Label>(QRectF(0, 0, w, 2 * h / 3));
    // On a 90-point-high badge the score label covers y 0 to 60 and the time label starts at 55
    // with height 35, so the two overlap by five points.
    timeLabel_ = std::make_shared<Label>(QRectF(0, 2 * h / 3 - s.overlap, w, h - 2 * h / 3 + s.overlap));
    for (const auto& label : {scoreLabel_, timeLabel_}) {
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Qt::white);
        addSubview(label);
    }
    timeLabel_->setFont(Font::systemFontOfSize(s.timeFont));
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
        if (didTap_)
            didTap_(*this);
    }));
    showScore(score.longLongValue());
    // One tick from one second less shows exactly the given time.
    count_ = model::Value(time).longLongValue() - 1;
    // With time "75" the count starts at 74, and this tick shows 75 as 01:15.
    setTime();
}

ScoreView::~ScoreView() { stopClock(); }

QString ScoreView::timeText(qint64 seconds)
{
    // 125 seconds gives 2 minutes with 5 left over, shown as 02:05; 6000 gives 100:00, since
    // %02lld only pads.
    const qint64 m = seconds / 60;
    return QString::asprintf("%02lld:%02lld", m, seconds - 60 * m);
}

void ScoreView::showScore(qint64 score)
{
    const ScoreViewStyle& s = scoreViewStyle();
    AttributedString text(QString::number(score), TextAttributes(Font::systemFontOfSize(s.digitsFont)));
    text.append(s.unit, TextAttributes(Font::boldSystemFontOfSize(s.unitFont)));
    scoreLabel_->setAttributedText(text);
}

void ScoreView::showTime(qint64 seconds) { timeLabel_->setText(timeText(seconds)); }

void ScoreView::setTime()
{
    ++count_;
    showTime(count_);
}

void ScoreView::stopClock()
{
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void ScoreView::startCountTime()
{
    count_ = 0;
    stopClock();
    const std::weak_ptr<View> weak = weak_from_this();
    // The timer holds only a weak reference, so it does not keep the badge alive, and it
    // invalidates itself on the first tick after the badge is gone. The label keeps its old text
    // until that first tick shows 00:01.
    timer_ = Timer::scheduled(scoreViewStyle().tick, true, [weak](Timer& timer) {
        if (auto self = std::static_pointer_cast<ScoreView>(weak.lock()))
            self->setTime();
        else
            timer.invalidate();
    });
}

void ScoreView::stopCountTime()
{
    stopClock();
    count_ = 0;
    showScore(0);
    showTime(0);
}

qint64 ScoreView::countWithStopCountTime()
{
    stopClock();
    // A clock stopped before its first tick still yields one second.
    if (count_ == 0)
        count_ = 1;
    return count_;
}

void ScoreView::setSelectedLook(bool selected)
{
    selected_ = selected;
    setBackgroundColor(selected ? scoreViewStyle().selected : scoreViewStyle().normal);
}

void ScoreView::setSelected()
{
    // All ScoreView siblings, this one included, are cleared first; other subviews fail the cast
    // and are skipped. Without a superview only this badge changes.
    if (View* row = superview()) {
        for (const auto& sibling : row->subviews()) {
            if (auto* badge = dynamic_cast<ScoreView*>(sibling.get()))
                badge->setSelectedLook(false);
        }
    }
    setSelectedLook(true);
}

void ScoreView::reSetScore(const model::Value& score)
{
    if (!score.isNil())
        showScore(score.longLongValue());
}

void ScoreView::reSetTime(const QString& time)
{
    if (!time.isEmpty())
        showTime(model::Value(time).longLongValue());
}
