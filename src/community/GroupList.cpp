#include "community/GroupList.h"

#include "community/GroupCell.h"
#include "service/DataManager.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/TextLayout.h"

#include <algorithm>

namespace {

struct Style {
    QColor background = QColor::fromRgbF(247 / 255.0, 247 / 255.0, 247 / 255.0);
    double introductionWidth = 590;
    platform::Font introductionFont = platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 12);
    double lineHeightMultiple = 1.5;
    QString pullingText = QStringLiteral("下拉开始更新");
    QString loadingText = QStringLiteral("加载中，请稍后");
    QString groupPlaceholder = QStringLiteral("loading100.png");
    QString portraitPlaceholder = QStringLiteral("loading150.png");
    QString topics = QStringLiteral("已有主题 %1 条");
    QString creator = QStringLiteral("创建者 %1");
};

const Style& style()
{
    static const Style s;
    return s;
}

std::function<double(const QString&)>& measurerForTesting()
{
    static std::function<double(const QString&)> measurer;
    return measurer;
}

platform::AttributedString introductionText(const QString& text)
{
    const Style& s = ::style();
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

// A reply the server counted as a success may hold no page (a code such as
// -2 without a result): the rows stay then.
bool isPage(const GroupPageItemPtr& page) { return page && !page->currentPage().isNil(); }

} // namespace

GroupList::GroupList()
    : platform::TableViewController(platform::TableViewStyle::Plain)
{
}

double GroupList::rowHeightForIntroductionHeight(double introductionHeight)
{
    return introductionHeight < GroupCell::kMinimumIntroductionHeight
               ? GroupCell::kMinimumIntroductionHeight + GroupCell::kRowExtra
               : introductionHeight + GroupCell::kRowExtra;
}

double GroupList::introductionHeight(const QString& introduction)
{
    if (const auto& measurer = measurerForTesting())
        return measurer(introduction);
    return platform::measureText(introductionText(introduction),
                                 QSizeF(::style().introductionWidth, platform::kUnboundedTextExtent))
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
    table->setBackgroundColor(::style().background);
    initializeRefresh();
}

void GroupList::initializeRefresh()
{
    const Style& s = ::style();
    currentPage_ = 1;
    refresh_ = platform::PullToRefresh::attach(tableView());
    refresh_->setPullingText(s.pullingText);
    refresh_->setLoadingText(s.loadingText);
    refresh_->setLoadMoreText(s.loadingText);
    const std::weak_ptr<GroupList> weak = std::static_pointer_cast<GroupList>(shared_from_this());
    refresh_->setOnRefresh([weak] {
        if (auto self = weak.lock())
            self->loadPage(true);
    });
    refresh_->setOnLoadMore([weak] {
        if (auto self = weak.lock())
            self->loadPage(false);
    });
    // A header or footer dragged away while it ran gave its load up.
    auto giveUp = [weak] {
        if (auto self = weak.lock())
            self->cancelRequest();
    };
    refresh_->setOnRefreshCancelled(giveUp);
    refresh_->setOnLoadMoreCancelled(giveUp);
    refresh_->startRefresh();
}

void GroupList::cancelRequest()
{
    if (request_) {
        auto running = std::move(request_);
        running->cancel();
    }
}

void GroupList::loadPage(bool pullDown)
{
    cancelRequest();
    const std::weak_ptr<GroupList> weak = std::static_pointer_cast<GroupList>(shared_from_this());
    request_ = DataManager::loadInterestGroupWithPage(pullDown ? 1 : currentPage_ + 1, kPageSize,
                                                      [weak, pullDown](GroupPageItemPtr page, bool ok) {
                                                          if (auto self = weak.lock())
                                                              self->takePage(page, ok, pullDown);
                                                      });
    request_->setShowHUD(false);
    request_->startAsynchronous();
}

void GroupList::takePage(const GroupPageItemPtr& page, bool ok, bool pullDown)
{
    const bool taken = ok && isPage(page);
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
    if (taken) {
        std::vector<platform::IndexPath> rows;
        for (int i = 0; i < page->datas().size(); ++i)
            rows.push_back(platform::IndexPath::forRow(int(datas_.size()) + i, 0));
        currentPage_ = page->currentPage().longLongValue();
        datas_.append(page->datas());
        table->insertRowsAtIndexPaths(rows, platform::TableViewRowAnimation::None);
    }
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
    if (indexPath.row < 0 || indexPath.row >= datas_.size())
        return -1;
    return rowHeightForIntroductionHeight(introductionHeight(datas_[indexPath.row]->introduce()));
}

std::shared_ptr<platform::TableViewCell> GroupList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                          const platform::IndexPath& indexPath)
{
    const Style& s = ::style();
    auto cell = tableView.dequeueReusableCell(QStringLiteral("GroupCell"), indexPath);
    cell->setBackgroundColor(Qt::transparent);
    const InterestGroupItemPtr& group = datas_[indexPath.row];
    auto content = cell->contentView();
    showCircle(content->viewWithTag(1), s.groupPlaceholder, group->thumb());
    std::static_pointer_cast<platform::Label>(content->viewWithTag(2))->setText(group->name());
    std::static_pointer_cast<platform::Label>(content->viewWithTag(3))
        ->setAttributedText(introductionText(group->introduce()));
    std::static_pointer_cast<platform::Label>(content->viewWithTag(4))
        ->setText(s.topics.arg(group->replyTotal().longLongValue()));
    const UserPtr& creator = group->user();
    std::static_pointer_cast<platform::Label>(content->viewWithTag(6))
        ->setText(s.creator.arg(creator ? creator->nickname : QString()));
    showCircle(content->viewWithTag(7), s.portraitPlaceholder, creator ? creator->portraitPath : QString());
    return cell;
}

void GroupList::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    if (onSelected_ && indexPath.row >= 0 && indexPath.row < datas_.size())
        onSelected_(datas_[indexPath.row]);
}
