/*
 * The ranking page: a table of this sheet's ranking (tag 1) and a table of the overall ranking
 * (tag 2), with this controller as the data source of both; it picks the list by the table's tag.
 * viewDidLoad builds every part at alpha 0, then makes two requests through the same DataManager
 * call, one with an empty id for the overall ranking and one with the sheet's sid. The overall
 * reply only fills its table. The sheet's reply sets the achievement picture, its table and the
 * centred score card, and then makes every subview visible. The two buttons open the quiz from the
 * first question, or hand re-answering back through needReAnswer_ and pop the page.
 */
#include "study/RankViewController.h"

#include "study/PugongyingView.h"
#include "study/QuestionDetailViewController.h"
#include "study/RankCell.h"
#include "study/StudyCommon.h"

#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"

namespace {

// The ranking page, in points: this sheet's table on the left, the overall
// one on the right, the score card between them with the achievement and the
// two buttons under it.
struct RankViewControllerStyle {
    QColor background = study::kPaper;
    QRectF oneTitle{40, 122, 330, 34};
    QRectF allTitle{654, 122, 330, 34};
    // At 28 points a row, 532 points show 19 rows before scrolling.
    QRectF oneTable{40, 160, 330, 532};
    QRectF allTable{654, 160, 330, 532};
    double rowHeight = 28;
    QString titleFormat = QStringLiteral("%1排行榜");
    QString allTitleText = QStringLiteral("总排行榜");
    QColor title{0, 115, 179};
    double titleFont = 20;
    QRectF card{0, 172, 200, 434};
    double cardRaise = 20;
    QRectF achievement{362, 592, 300, 112};
    QRectF answerBtn{357, 712, 150, 42};
    QRectF reAnswerBtn{517, 712, 150, 42};
    QString answerTitle = QStringLiteral("查看答案");
    QString reAnswerTitle = QStringLiteral("重新答题");
    QColor border{81, 195, 242};
    double borderWidth = 2.5;
    double buttonRadius = 21;
    double buttonFont = 18;
    QColor ownRow{0, 115, 179};
    QColor otherRow{123, 123, 123};
    QColor otherDate{140, 140, 140};
    // Rows alternate between these greys, with row 0 taking evenRow.
    QColor evenRow = QColor::fromRgbF(230 / 255.0, 230 / 255.0, 230 / 255.0);
    QColor oddRow = QColor::fromRgbF(245 / 255.0, 245 / 255.0, 245 / 255.0);
    // A Qt date format: the year, then month and day without leading zeros, separated by dots.
    QString dateFormat = QStringLiteral("yyyy.M.d");
    QString reuseIdentifier = QStringLiteral("cell");
    // These tags are how the data source methods tell the two tables apart, so they must differ.
    int oneRankTag = 1;
    int allRankTag = 2;
};

const RankViewControllerStyle& rankViewControllerStyle()
{
    static const RankViewControllerStyle s;
    return s;
}

std::shared_ptr<platform::Label> titleLabel(const QRectF& frame)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setTextColor(rankViewControllerStyle().title);
    label->setFont(platform::Font::boldSystemFontOfSize(rankViewControllerStyle().titleFont));
    return label;
}

std::shared_ptr<platform::Button> borderedButton(const QRectF& frame, const QString& title)
{
    const RankViewControllerStyle& s = rankViewControllerStyle();
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(s.border);
    button->titleLabel()->setFont(platform::Font::boldSystemFontOfSize(s.buttonFont));
    button->setBorderColor(s.border);
    button->setBorderWidth(s.borderWidth);
    button->setCornerRadius(s.buttonRadius);
    button->setClipsToBounds(true);
    return button;
}

// RankCell is registered under the reuse identifier, which is what lets cellForRowAtIndexPath cast
// each dequeued cell to RankCell.
std::shared_ptr<platform::TableView> rankTable(const QRectF& frame, int tag)
{
    auto table = std::make_shared<platform::TableView>(frame);
    table->setTag(tag);
    table->setRowHeight(rankViewControllerStyle().rowHeight);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setAllowsSelection(false);
    table->setBackgroundColor(Qt::transparent);
    table->registerClass<RankCell>(rankViewControllerStyle().reuseIdentifier);
    return table;
}

// A number as its decimal text; nothing for an absent one.
QString decimalText(const model::Value& value)
{
    // A nil value becomes empty text; anything else becomes its integer value.
    return value.isNil() ? QString() : QString::number(value.longLongValue());
}

// A place in the ranking; none (0 or less) when the visitor has none yet.
QString placeText(const model::Value& ranking)
{
    // Example: a place of 3 gives "3", and 0 or -1 gives empty text.
    return ranking.longLongValue() > 0 ? QString::number(ranking.longLongValue()) : QString();
}

// What a reply left out reads as "(null)" or as the first day of 1970 in
// the records; a row shows nothing for it.
QString nameText(const QString& name) { return name == QLatin1String("(null)") ? QString() : name; }
// An invalid date, or one at or before the epoch, gives empty text; any other date is turned into
// local time before formatting.
QString dateText(const QDateTime& date, const QString& format)
{
    return date.isValid() && date.toMSecsSinceEpoch() > 0 ? date.toLocalTime().toString(format) : QString();
}

} // namespace

// Only stores the sheet and questions; the questions are handed on unchanged to the quiz opened by
// onAnswer.
RankViewController::RankViewController(QString nibName, LearnBookItemPtr learnBookItem,
                                       QList<QuestionItemPtr> questionItems)
    : platform::ViewController(std::move(nibName))
    , learnBookItem_(std::move(learnBookItem))
    , questionItems_(std::move(questionItems))
{}

// Cancels both ranking requests if they are still running.
RankViewController::~RankViewController()
{
    study::cancelQueue(oneRankQueue_);
    study::cancelQueue(allRankQueue_);
}

// The views are built first because both replies write into the tables and the other views.
void RankViewController::viewDidLoad()
{
    buildViews();
    loadAllRank();
    loadOneRank();
}

void RankViewController::buildViews()
{
    const RankViewControllerStyle& s = rankViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);

    oneRankTitleLabel_ = titleLabel(s.oneTitle);
    oneRankTitleLabel_->setText(s.titleFormat.arg(learnBookItem_ ? learnBookItem_->name() : QString()));
    allRankTitleLabel_ = titleLabel(s.allTitle);
    allRankTitleLabel_->setText(s.allTitleText);
    oneRankTableView_ = rankTable(s.oneTable, s.oneRankTag);
    allRankTableView_ = rankTable(s.allTable, s.allRankTag);
    // Both tables get a weak reference to this controller as their data source.
    const std::weak_ptr<platform::TableViewDataSource> source = sharedAs<RankViewController>();
    oneRankTableView_->setDataSource(source);
    allRankTableView_->setDataSource(source);

    achievementImageView_ = std::make_shared<platform::ImageView>(s.achievement);
    achievementImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);

    const std::weak_ptr<RankViewController> weak = sharedAs<RankViewController>();
    answerBtn_ = borderedButton(s.answerBtn, s.answerTitle);
    answerBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onAnswer();
    });
    reAnswerBtn_ = borderedButton(s.reAnswerBtn, s.reAnswerTitle);
    reAnswerBtn_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onReAnswer();
    });

    // Everything shows once this sheet's ranking has answered, however it did.
    for (const std::shared_ptr<platform::View>& part : std::initializer_list<std::shared_ptr<platform::View>>{
             oneRankTitleLabel_, allRankTitleLabel_, oneRankTableView_, allRankTableView_, achievementImageView_,
             answerBtn_, reAnswerBtn_}) {
        part->setAlpha(0);
        root->addSubview(part);
    }
}

void RankViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void RankViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    // An answer still on its way is lost; the page does not load again.
    study::cancelQueue(oneRankQueue_);
    study::cancelQueue(allRankQueue_);
}

void RankViewController::configNavigationBar() { study::installBackButton(*this); }

// An empty id asks for the overall ranking; no view is passed here, unlike in loadOneRank.
void RankViewController::loadAllRank()
{
    const std::weak_ptr<RankViewController> weak = sharedAs<RankViewController>();
    allRankQueue_ = study::startQueue(
        DataManager::loadAllRankInfoForLearnBookID(
            model::Value(), DataManager::getUser(),
            [weak](QString achievement, QList<RankItemPtr> ranks, QList<LearnBookItemPtr> sheets, bool ok) {
                (void)achievement;
                auto self = weak.lock();
                // The overall table is filled only when the reply is ok and carries both ranks and
                // sheets; its achievement is ignored.
                if (!self || ranks.isEmpty() || !ok || sheets.isEmpty())
                    return;
                self->allRankDatas_ = ranks;
                self->allRankTableView_->reloadData();
            }),
        nullptr);
}

void RankViewController::loadOneRank()
{
    const std::weak_ptr<RankViewController> weak = sharedAs<RankViewController>();
    oneRankQueue_ = study::startQueue(
        DataManager::loadAllRankInfoForLearnBookID(
            learnBookItem_ ? learnBookItem_->sid() : model::Value(), DataManager::getUser(),
            [weak](QString achievement, QList<RankItemPtr> ranks, QList<LearnBookItemPtr> sheets, bool ok) {
                if (auto self = weak.lock())
                    self->oneRankLoaded(achievement, ranks, sheets, ok);
            }),
        view());
}

void RankViewController::oneRankLoaded(const QString& achievement, const QList<RankItemPtr>& ranks,
                                       const QList<LearnBookItemPtr>& sheets, bool ok)
{
    const RankViewControllerStyle& s = rankViewControllerStyle();
    // The achievement picture is set whenever there is achievement text, even when the rest of the
    // reply fails.
    if (!achievement.isEmpty())
        achievementImageView_->setImage(platform::Image::named(study::achievementPicture(achievement)));
    if (!ranks.isEmpty() && ok && !sheets.isEmpty()) {
        oneRankDatas_ = ranks;
        oneRankTableView_->reloadData();
        // Looks for the sheet whose sid matches this page's sheet; the first match builds the
        // score card, replacing any card from an earlier reply.
        for (const LearnBookItemPtr& sheet : sheets) {
            if (!learnBookItem_ || !model::sameId(sheet->sid(), learnBookItem_->sid()))
                continue;
            if (puView_)
                puView_->removeFromSuperview();
            puView_ = std::make_shared<PugongyingView>(s.card, 1, sheet->score().longLongValue(),
                                                       model::Value(sheet->usedTime()).longLongValue());
            // The card is centred across the view and raised by cardRaise. Example: in a 1024-wide
            // view, x = (1024 - 200) / 2 = 412 and y = 172 - 20 = 152.
            const double width = view()->bounds().width();
            puView_->setFrame(
                QRectF((width - s.card.width()) / 2, s.card.y() - s.cardRaise, s.card.width(), s.card.height()));
            puView_->setItem(sheet);
            view()->addSubview(puView_);
            break;
        }
    }
    // Runs after any reply, failed or not, and also reveals the score card if one was added.
    for (const auto& subview : view()->subviews())
        subview->setAlpha(1);
}

// The section is ignored, so each table has a single section.
int RankViewController::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)section;
    return int(tableView.tag() == rankViewControllerStyle().oneRankTag ? oneRankDatas_.size() : allRankDatas_.size());
}

std::shared_ptr<platform::TableViewCell> RankViewController::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                                   const platform::IndexPath& indexPath)
{
    const RankViewControllerStyle& s = rankViewControllerStyle();
    const QList<RankItemPtr>& datas = tableView.tag() == s.oneRankTag ? oneRankDatas_ : allRankDatas_;
    auto cell = std::static_pointer_cast<RankCell>(tableView.dequeueReusableCell(s.reuseIdentifier, indexPath));
    // A row outside the list gets the cell back without being filled.
    if (indexPath.row < 0 || indexPath.row >= datas.size())
        return cell;
    const RankItemPtr& entry = datas[indexPath.row];
    // The visitor's own entry shows its true place, which differs from the
    // row when it stands in for the last row.
    cell->indexLabel()->setText(entry->isMyRank() ? placeText(entry->ranking()) : QString::number(indexPath.row + 1));
    cell->nameLabel()->setText(nameText(entry->userName()));
    cell->scoreLabel()->setText(decimalText(entry->score()));
    cell->setDateText(dateText(entry->date(), s.dateFormat));
    // Odd rows take oddRow and even rows evenRow.
    cell->contentView()->setBackgroundColor(indexPath.row % 2 ? s.oddRow : s.evenRow);
    // Set on every fill because cells are reused: only the list's last row gets rounded corners,
    // and any other row loses them.
    cell->setBottomCornersRounded(indexPath.row == datas.size() - 1);
    const QColor text = entry->isMyRank() ? s.ownRow : s.otherRow;
    cell->indexLabel()->setTextColor(text);
    cell->nameLabel()->setTextColor(text);
    cell->scoreLabel()->setTextColor(text);
    // Other entries' dates take their own grey, lighter than the rest of their row.
    cell->dateLabel()->setTextColor(entry->isMyRank() ? s.ownRow : s.otherDate);
    return cell;
}

// The callback runs before the pop, so the map's onReAnswer starts the reset while this page is
// still on the stack.
void RankViewController::onReAnswer()
{
    if (needReAnswer_)
        needReAnswer_();
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// Opens the quiz at question 0 with true as the last argument, where the map passes false.
void RankViewController::onAnswer()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    navigation->pushViewController(
        std::make_shared<QuestionDetailViewController>(QStringLiteral("QuestionDetailViewController"), questionItems_,
                                                       learnBookItem_, 0, true),
        true);
}
