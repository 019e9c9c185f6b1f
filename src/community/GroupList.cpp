/*
 * Shows the interest groups as a paged table. viewDidLoad registers GroupCell and starts a
 * pull-down load. loadPage cancels any running request before it sends a new one, so at most one
 * page request is out at a time. takePage either replaces the rows or appends a page. Each row's
 * height comes from measuring its introduction, and a tapped group is passed to onSelected_.
 */
#include "community/GroupList.h"

#include "community/ForumLists.h"
#include "community/GroupCell.h"
#include "service/DataManager.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/TextLayout.h"

#include <algorithm>

namespace {

struct GroupListStyle {
    QColor background = QColor::fromRgbF(247 / 255.0, 247 / 255.0, 247 / 255.0);
    double introductionWidth = 590;
    platform::Font introductionFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 12);
    // Used both for measuring the introduction and for drawing it, so row heights match the drawn
    // text.
    double lineHeightMultiple = 1.5;
    QString groupPlaceholder = QStringLiteral("loading100.png");
    QString portraitPlaceholder = QStringLiteral("loading150.png");
    QString topics = QStringLiteral("已有主题 %1 条");
    QString creator = QStringLiteral("创建者 %1");
};

const GroupListStyle& groupListStyle()
{
    static const GroupListStyle s;
    return s;
}

// When this function is set, it replaces text measurement in introductionHeight.
std::function<double(const QString&)>& measurerForTesting()
{
    static std::function<double(const QString&)> measurer;
    return measurer;
}

// Both introductionHeight and the cell's label build their text here, so they share the font and
// the line spacing.
platform::AttributedString introductionText(const QString& text)
{
    const GroupListStyle& s = groupListStyle();
    platform::TextAttributes attributes(s.introductionFont);
    platform::ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = s.lineHeightMultiple;
    attributes.paragraphStyle = paragraph;
    return platform::AttributedString(text, attributes);
}

// A circle that shows `placeholder` until the picture at `path` arrives;
// a late picture of the row's earlier group is cancelled first.
void showCircle(const std::shared_ptr<platform::View>& view, const QString& placeholder, const QString& path)
{
    auto image = std::static_pointer_cast<QVRemoteImageView>(view);
    image->setCornerRadius(image->bounds().width() / 2);
    image->setImage(platform::Image::named(placeholder));
    QVRemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(image.get());
    if (!path.isEmpty())
        image->setImageURL(QUrl(DataManager::getImageURLWithPath(path)));
}

} // namespace

GroupList::GroupList()
    : platform::TableViewController(platform::TableViewStyle::Plain)
{}

// A row is the introduction height, raised to at least 85, plus kRowExtra (126). A 40-point
// introduction gives 85 + 126 = 211, and a 120-point one gives 246.
double GroupList::rowHeightForIntroductionHeight(double introductionHeight)
{
    return introductionHeight < GroupCell::kMinimumIntroductionHeight
               ? GroupCell::kMinimumIntroductionHeight + GroupCell::kRowExtra
               : introductionHeight + GroupCell::kRowExtra;
}

// Measures the text at 590 points wide with no height limit, unless a measurer has been set.
double GroupList::introductionHeight(const QString& introduction)
{
    if (const auto& measurer = measurerForTesting())
        return measurer(introduction);
    return platform::measureText(introductionText(introduction),
                                 QSizeF(groupListStyle().introductionWidth, platform::kUnboundedTextExtent))
        .size.height();
}

void GroupList::setMeasurerForTesting(std::function<double(const QString&)> measurer)
{
    measurerForTesting() = std::move(measurer);
}

void GroupList::viewDidLoad()
{
    auto table = tableView();
    table->registerCell(QStringLiteral("GroupCell"), [](const QString& id) { return std::make_shared<GroupCell>(id); });
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(groupListStyle().background);
    initializeRefresh();
}

// Pulling down loads page 1, pulling up loads the next page, and the third callback cancels the
// running request. startRefresh loads the first page as soon as the view loads.
void GroupList::initializeRefresh()
{
    currentPage_ = 1;
    const std::weak_ptr<GroupList> weak = sharedAs<GroupList>();
    auto load = [weak](bool pullDown) {
        return [weak, pullDown] {
            if (auto self = weak.lock())
                self->loadPage(pullDown);
        };
    };
    refresh_ = forumlists::attachRefresh(tableView(), load(true), load(false), [weak] {
        if (auto self = weak.lock())
            self->cancelRequest();
    });
    refresh_->startRefresh();
}

void GroupList::cancelRequest()
{
    if (request_) {
        auto running = std::move(request_);
        running->cancel();
    }
}

// A pull-down asks for page 1. A pull-up asks for the page after currentPage_, so page 4 when 3
// pages have been taken.
void GroupList::loadPage(bool pullDown)
{
    cancelRequest();
    const std::weak_ptr<GroupList> weak = sharedAs<GroupList>();
    request_ = DataManager::loadInterestGroupWithPage(pullDown ? 1 : currentPage_ + 1, kPageSize,
                                                      [weak, pullDown](GroupPageItemPtr page, bool ok) {
                                                          if (auto self = weak.lock())
                                                              self->takePage(page, ok, pullDown);
                                                      });
    request_->setShowHUD(false);
    request_->startAsynchronous();
}

// A failed or invalid answer keeps the rows shown. Either way, the control that started the load
// is told to stop.
void GroupList::takePage(const GroupPageItemPtr& page, bool ok, bool pullDown)
{
    const bool taken = ok && forumlists::isPage(page);
    auto table = tableView();
    if (pullDown) {
        if (taken) {
            currentPage_ = 1;
            datas_ = page->datas();
            table->reloadData();
        }
        refresh_->finishRefresh();
        return;
    }
    if (taken)
        currentPage_ = forumlists::appendPage(datas_, *page, *table);
    refresh_->finishLoadMore();
}

void GroupList::viewDidDisappear(bool animated)
{
    (void)animated;
    cancelRequest();
}

int GroupList::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(datas_.size());
}

double GroupList::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Returns -1 for a row outside datas_.
    if (indexPath.row < 0 || indexPath.row >= datas_.size())
        return -1;
    return rowHeightForIntroductionHeight(introductionHeight(datas_[indexPath.row]->introduce()));
}

std::shared_ptr<platform::TableViewCell> GroupList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                          const platform::IndexPath& indexPath)
{
    const GroupListStyle& s = groupListStyle();
    auto cell = tableView.dequeueReusableCell(QStringLiteral("GroupCell"), indexPath);
    // The clear background lets the table's grey show around the card.
    cell->setBackgroundColor(Qt::transparent);
    const InterestGroupItemPtr& group = datas_[indexPath.row];
    auto content = cell->contentView();
    showCircle(content->viewWithTag(1), s.groupPlaceholder, group->thumb());
    std::static_pointer_cast<platform::Label>(content->viewWithTag(2))->setText(group->name());
    std::static_pointer_cast<platform::Label>(content->viewWithTag(3))
        ->setAttributedText(introductionText(group->introduce()));
    // The topic count shown comes from the group's replyTotal.
    std::static_pointer_cast<platform::Label>(content->viewWithTag(4))
        ->setText(s.topics.arg(group->replyTotal().longLongValue()));
    // Without a creator, the name is left empty and the portrait keeps its placeholder.
    const UserPtr& creator = group->user();
    std::static_pointer_cast<platform::Label>(content->viewWithTag(6))
        ->setText(s.creator.arg(creator ? creator->nickname : QString()));
    showCircle(content->viewWithTag(7), s.portraitPlaceholder, creator ? creator->portraitPath : QString());
    return cell;
}

void GroupList::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Does nothing when no handler is set or the row is outside datas_.
    if (onSelected_ && indexPath.row >= 0 && indexPath.row < datas_.size())
        onSelected_(datas_[indexPath.row]);
}
