/*
 * Searches the forum posts of one catalog by keyword and writer, shows them as DetailCell rows,
 * and pushes a tapped post as a ReplyViewController. The overrides supply PagedPostList with its
 * pieces: pageRequest picks the DataManager search for catalogType_, and deleteRequest and
 * canDelete handle deletion. searchWithKeyword swaps in new query values and, once the view is
 * loaded, starts again from the first page. Only the "SearchList" layout gets a close button,
 * which layout pins near the top right edge.
 */
#include "community/SearchList.h"

#include "community/DetailCell.h"
#include "community/ForumLists.h"
#include "community/ReplyViewController.h"
#include "service/DataManager.h"

#include "app/GuideLook.h"

#include "platform/Font.h"
#include "platform/NavigationController.h"

namespace {

struct SearchListStyle {
    QSizeF closeBt{88, 36};
    double closeRight = 16; // from the right end
    double closeTop = 9;
    QString closeTitle = QStringLiteral("关闭");
    QColor closeColour = guidelook::kBrand;
    platform::Font closeFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16);
};

const SearchListStyle& searchListStyle()
{
    // Built once, on the first call, and shared by every list after that.
    static const SearchListStyle s;
    return s;
}

} // namespace

SearchList::SearchList(QString nibName, QString keyword, UserPtr postUser, int catalogType)
    : PagedPostList(std::move(nibName))
    , keyword_(std::move(keyword))
    , postUser_(std::move(postUser))
    , catalogType_(catalogType)
{}

void SearchList::searchWithKeyword(const QString& keyword, const UserPtr& postUser, int catalogType)
{
    keyword_ = keyword;
    postUser_ = postUser;
    catalogType_ = catalogType;
    // Before loading, storing the values is enough.
    if (!isViewLoaded())
        return; // the first load asks for the new values
    // The callback holds a weak pointer so a pending refresh does not keep a closed list alive.
    const std::weak_ptr<SearchList> weak = sharedAs<SearchList>();
    forumlists::startFirstPage(*refreshControl(), [weak] {
        if (auto self = weak.lock())
            self->loadDataWithPullDown(true);
    });
}

void SearchList::buildHeading(platform::View& root)
{
    // Other layouts leave closeBt_ null, and layout and closeBt() rely on that.
    if (nibName() != QLatin1String("SearchList"))
        return;
    const SearchListStyle& s = searchListStyle();
    closeBt_ = std::make_shared<platform::Button>(QRectF(QPointF(0, 0), s.closeBt));
    closeBt_->setTitle(s.closeTitle);
    closeBt_->setTitleColor(s.closeColour);
    closeBt_->titleLabel()->setFont(s.closeFont);
    closeBt_->setBorderColor(s.closeColour);
    closeBt_->setBorderWidth(1);
    closeBt_->setCornerRadius(4);
    const std::weak_ptr<SearchList> weak = sharedAs<SearchList>();
    closeBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onCloseBt();
    });
    root.addSubview(closeBt_);
}

void SearchList::layout()
{
    // The base layout runs first, then the button is placed against the new bounds.
    PagedPostList::layout();
    if (!closeBt_)
        return;
    const SearchListStyle& s = searchListStyle();
    // With a 1024-wide view the button sits at x = 1024 - 16 - 88 = 920, y = 9.
    closeBt_->setFrame(
        QRectF(QPointF(view()->bounds().width() - s.closeRight - s.closeBt.width(), s.closeTop), s.closeBt));
}

void SearchList::onCloseBt()
{
    if (onClose_)
        onClose_();
}

DataRequestPtr SearchList::pageRequest(long page, PageCallback callback)
{
    // A catalog outside these four gets no request, so nothing is fetched.
    switch (catalogType_) {
    case PostItem::InterestGroupChannel:
        return DataManager::loadInterestPostWithKeyword(keyword_, postUser_, page, kPageSize, std::move(callback));
    case PostItem::ActivityPartyChannel:
        return DataManager::loadActivityPostWithKeyword(keyword_, postUser_, page, kPageSize, std::move(callback));
    case PostItem::ExpertChannel:
        return DataManager::loadExpertPostWithKeyword(keyword_, postUser_, page, kPageSize, std::move(callback));
    case PostItem::TakePhotoChannel:
        return DataManager::loadComplainWithKeyword(keyword_, postUser_, page, kPageSize, std::move(callback));
    default:
        return nullptr;
    }
}

DataRequestPtr SearchList::deleteRequest(const PostItemPtr& entry, const UserPtr& user, DeleteCallback callback)
{
    return DataManager::deleteWithPostItem(entry, user, std::move(callback));
}

bool SearchList::canDelete(const PostItem& entry) const
{
    // Deletion depends on who is signed in right now, so a change of user changes which rows can
    // be deleted.
    return forumlists::isOwnDeletablePost(entry, DataManager::getUser());
}

void SearchList::registerCells(platform::TableView& tableView)
{
    tableView.registerCell(QStringLiteral("DetailCell"),
                           [](const QString& id) { return std::make_shared<DetailCell>(id); });
}

double SearchList::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    // Heights and cells both index datas() by row alone, so the table has one section.
    return DetailCell::heightForPost(*datas()[indexPath.row]);
}

std::shared_ptr<platform::TableViewCell> SearchList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                           const platform::IndexPath& indexPath)
{
    auto cell =
        std::static_pointer_cast<DetailCell>(tableView.dequeueReusableCell(QStringLiteral("DetailCell"), indexPath));
    cell->fillWithPost(*datas()[indexPath.row]);
    return cell;
}

void SearchList::openEntry(const PostItemPtr& entry)
{
    // The search does not know the post's group, so it passes none; without a navigation
    // controller a tap does nothing.
    if (auto* navigation = navigationController())
        navigation->pushViewController(
            std::make_shared<ReplyViewController>(QStringLiteral("ReplyViewController"), entry, nullptr), true);
}
