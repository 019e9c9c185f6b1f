/*
 * Builds the completed-games summary: a count label and a caption strip above a table. Rows are
 * made by makeRow and filled by tag in cellForRowAtIndexPath. One shared style instance holds
 * every frame and font, and the captions line up with the row's columns because both read the same
 * rectangles. The controller is its own table data source and delegate.
 */
#include "personal/GameStatisticalViewController.h"

#include "personal/PersonalLook.h"

namespace {

using personallook::kTabs;

// The list fills the summary's content area: the count over column captions
// over the rows.
struct GameStatisticalViewControllerStyle {
    // The table starts at y 82 and is 381 high, so it ends at the view's bottom (82 + 381 = 463).
    QRectF view{0, 0, 754, 463};
    QRectF numberLabel{24, 6, 200, 46};
    double numberFont = 30;
    // The games tab's colour, used for both the count and the row numbers.
    QColor accent = kTabs[personallook::Games].color;
    // The captions end at y 82 (54 + 28), where the table begins.
    QRectF captions{0, 54, 754, 28};
    double captionFont = 13;
    QColor captionColour{150, 150, 150};
    QRectF table{0, 82, 754, 381};
    double rowHeight = 93;
    QString cellLayout = QStringLiteral("GameStatistical");
    QString reuseIdentifier = QStringLiteral("GameStatisticalCell");
    // The row's parts by tag, left to right.
    QRectF picture{24, 11.5, 70, 70};
    // The columns abut: title 110–340, time 340–440, day 440–570, best 570–660 and level 660–740,
    // leaving 14 points before the 754 edge.
    QRectF title{110, 0, 230, 93};
    double titleFont = 18;
    QRectF timeUsed{340, 0, 100, 93};
    QRectF day{440, 0, 130, 93};
    QRectF bestRecord{570, 0, 90, 93};
    QRectF level{660, 0, 80, 93};
    double numberFontInRow = 17;
    QString timeCaption = QStringLiteral("用时");
    QString dayCaption = QStringLiteral("完成日期");
    QString bestCaption = QStringLiteral("最佳记录");
    QString levelCaption = QStringLiteral("等级");
};

const GameStatisticalViewControllerStyle& gameStatisticalViewControllerStyle()
{
    // Built once, on the first call, and shared by every row and caption.
    static const GameStatisticalViewControllerStyle s;
    return s;
}

// These tags must match the ones cellForRowAtIndexPath looks up; tags 2 to 6 are labels.
enum GameTag { PictureTag = 1, TimeUsedTag = 2, DayTag = 3, BestRecordTag = 4, LevelTag = 5, TitleTag = 6 };

// The row of the "GameStatistical" layout.
std::shared_ptr<platform::TableViewCell> makeRow(const QString& reuseIdentifier)
{
    const GameStatisticalViewControllerStyle& s = gameStatisticalViewControllerStyle();
    auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, reuseIdentifier);
    auto picture = personallook::makeRowPicture(s.picture, PictureTag);
    cell->contentView()->addSubview(picture);
    auto title = personallook::makeLabel(s.title, s.titleFont);
    title->setTag(TitleTag);
    // Long titles wrap to two lines within the 93-point row.
    title->setNumberOfLines(2);
    cell->contentView()->addSubview(title);
    const struct {
        QRectF frame;
        int tag;
    } numbers[] = {{s.timeUsed, TimeUsedTag}, {s.day, DayTag}, {s.bestRecord, BestRecordTag}, {s.level, LevelTag}};
    for (const auto& n : numbers) {
        // The four number columns share one font and the accent colour, centred.
        auto label = personallook::makeLabel(n.frame, s.numberFontInRow, s.accent, platform::TextAlignment::Center);
        label->setTag(n.tag);
        cell->contentView()->addSubview(label);
    }
    return cell;
}

std::shared_ptr<platform::View> makeCaptions()
{
    const GameStatisticalViewControllerStyle& s = gameStatisticalViewControllerStyle();
    auto captions = std::make_shared<platform::View>(s.captions);
    const struct {
        QRectF column;
        const QString& text;
    } columns[] = {
        {s.timeUsed, s.timeCaption}, {s.day, s.dayCaption}, {s.bestRecord, s.bestCaption}, {s.level, s.levelCaption}};
    for (const auto& c : columns) {
        // Each caption takes its column's x and width but the strip's own top and height, so it
        // heads the column below it.
        captions->addSubview(personallook::makeLabel(QRectF(c.column.x(), 0, c.column.width(), s.captions.height()),
                                                     s.captionFont, s.captionColour, platform::TextAlignment::Center));
        // The label is reached as the strip's last subview, the one just added, to set its caption
        // text.
        std::static_pointer_cast<platform::Label>(captions->subviews().back())->setText(c.text);
    }
    return captions;
}

} // namespace

GameStatisticalViewController::GameStatisticalViewController(QString nibName, QList<GameRecordItemPtr> records)
    : platform::ViewController(std::move(nibName))
    , datas_(std::move(records))
{}

void GameStatisticalViewController::loadView()
{
    // The root view is the size of the summary's content area, set by the style and not by the
    // window.
    setView(std::make_shared<platform::View>(gameStatisticalViewControllerStyle().view));
}

void GameStatisticalViewController::viewDidLoad()
{
    const GameStatisticalViewControllerStyle& s = gameStatisticalViewControllerStyle();
    auto root = view();
    // Transparent, so the summary's background shows through.
    root->setBackgroundColor(Qt::transparent);

    numberLabel_ = personallook::makeLabel(s.numberLabel, s.numberFont, s.accent);
    // The count is taken once from the records given at construction; four records show "4".
    numberLabel_->setText(QString::number(datas_.size()));
    root->addSubview(numberLabel_);
    root->addSubview(makeCaptions());

    tableView_ = std::make_shared<platform::TableView>(s.table);
    tableView_->setBackgroundColor(Qt::transparent);
    tableView_->registerCell(s.reuseIdentifier, makeRow);
    const auto self = sharedAs<GameStatisticalViewController>();
    // The table gets weak references, so it does not own the controller that owns it.
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    root->addSubview(tableView_);
}

int GameStatisticalViewController::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    // One row per record, in the order given.
    return int(datas_.size());
}

double GameStatisticalViewController::heightForRowAtIndexPath(platform::TableView& tableView,
                                                              const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    // Fixed to match the 93-point column frames of makeRow.
    return gameStatisticalViewControllerStyle().rowHeight;
}

std::shared_ptr<platform::TableViewCell>
GameStatisticalViewController::cellForRowAtIndexPath(platform::TableView& tableView,
                                                     const platform::IndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCell(gameStatisticalViewControllerStyle().reuseIdentifier, indexPath);
    // QList::value gives a null pointer for a row past the end, and such a cell is returned
    // unfilled.
    const GameRecordItemPtr record = datas_.value(indexPath.row);
    if (!cell || !record)
        return cell;
    personallook::makeClear(*cell);

    personallook::loadRowPicture(*cell, PictureTag, record->iconPic());

    const auto text = [&cell](int tag, const QString& value) {
        std::static_pointer_cast<platform::Label>(cell->viewWithTag(tag))->setText(value);
    };
    text(TitleTag, record->title());
    // Time used, best record and level go through the same number formatting; the date is
    // formatted as a day.
    text(TimeUsedTag, personallook::numberText(record->timeCosuming()));
    text(DayTag, personallook::dayText(record->date()));
    text(BestRecordTag, personallook::numberText(record->bestRecord()));
    text(LevelTag, personallook::numberText(record->level()));
    return cell;
}
