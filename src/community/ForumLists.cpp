/*
 * Supplies the post lists' shared pieces: a pull-to-refresh with the forum's texts, a way to
 * reload the first page, the empty-list view, removal of a deleted post and the test of whether
 * the visitor may delete a post. The empty view and the refresh control both take their looks and
 * texts from one style record built on first use. attachRefresh only wires the control; loading
 * begins with startFirstPage.
 */
#include "community/ForumLists.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/PullToRefresh.h"

namespace {

// Sizes are in points: the picture, the gap and the text line form a block 132 points tall, which
// the empty view centres.
struct ForumListsStyle {
    QString picture = QStringLiteral("discuss_empty.png");
    QSizeF pictureSize{120, 96};
    double textGap = 12;
    double textHeight = 24;
    platform::Font font = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16);
    QColor colour{160, 160, 160};
    QString pullingText = QStringLiteral("下拉开始更新");
    QString loadingText = QStringLiteral("加载中，请稍后");
};

const ForumListsStyle& forumListsStyle()
{
    static const ForumListsStyle s;
    return s;
}

// A picture with a line of text under it, both centred whatever the size.
class NoFoundView : public platform::View {
public:
    NoFoundView(const QRectF& frame, const QString& text)
        : platform::View(frame)
    {
        const ForumListsStyle& s = forumListsStyle();
        // The view lies over the list and does not handle touches.
        setUserInteractionEnabled(false);
        picture_ = std::make_shared<platform::ImageView>(QRectF(QPointF(0, 0), s.pictureSize));
        picture_->setImage(platform::Image::named(s.picture));
        addSubview(picture_);
        label_ = std::make_shared<platform::Label>();
        label_->setText(text);
        label_->setFont(s.font);
        label_->setTextColor(s.colour);
        label_->setTextAlignment(platform::TextAlignment::Center);
        addSubview(label_);
        // Places the parts for the starting frame before any layout pass.
        layoutSubviews();
    }

    void layoutSubviews() override
    {
        const ForumListsStyle& s = forumListsStyle();
        const QRectF b = bounds();
        // In a 400 by 300 view, top is (300 − 96 − 12 − 24) / 2 = 84, so the picture goes to x
        // 140, y 84 and the label to y 192 across the full width; a view shorter than 132 gives a
        // negative top, and the block spills evenly above and below.
        const double top = (b.height() - s.pictureSize.height() - s.textGap - s.textHeight) / 2;
        picture_->setFrame(QRectF(QPointF((b.width() - s.pictureSize.width()) / 2, top), s.pictureSize));
        label_->setFrame(QRectF(0, top + s.pictureSize.height() + s.textGap, b.width(), s.textHeight));
    }

private:
    std::shared_ptr<platform::ImageView> picture_;
    std::shared_ptr<platform::Label> label_;
};

} // namespace

namespace forumlists {

std::shared_ptr<platform::PullToRefresh> attachRefresh(const std::shared_ptr<platform::ScrollView>& list,
                                                       std::function<void()> refresh, std::function<void()> more,
                                                       std::function<void()> giveUp)
{
    const ForumListsStyle& s = forumListsStyle();
    auto control = platform::PullToRefresh::attach(list);
    control->setPullingText(s.pullingText);
    control->setLoadingText(s.loadingText);
    control->setLoadMoreText(s.loadingText);
    control->setOnRefresh(std::move(refresh));
    control->setOnLoadMore(std::move(more));
    // An empty giveUp leaves both cancel handlers unset; a set one is copied rather than moved
    // because it serves both.
    if (giveUp) {
        control->setOnRefreshCancelled(giveUp);
        control->setOnLoadMoreCancelled(giveUp);
    }
    return control;
}

void startFirstPage(platform::PullToRefresh& refresh, const std::function<void()>& load)
{
    if (refresh.isRefreshing())
        load();
    else
        refresh.startRefresh();
}

std::shared_ptr<platform::View> makeNoFoundView(const QRectF& frame, const QString& text)
{
    auto view = std::make_shared<NoFoundView>(frame, text);
    view->setAlpha(0);
    return view;
}

bool removePost(QList<PostItemPtr>& rows, const PostItem& post, platform::TableView& table)
{
    for (int i = 0; i < rows.size(); ++i) {
        // Ids are compared as numbers, and only the first match is removed; the rows and the table
        // share the index i, so they stay in step.
        if (rows[i]->sid().longLongValue() == post.sid().longLongValue()) {
            // The record leaves the rows before the table deletes its row, so the rows already
            // hold one fewer when the table updates.
            rows.removeAt(i);
            table.deleteRowsAtIndexPaths({platform::IndexPath::forRow(i, 0)},
                                         platform::TableViewRowAnimation::Automatic);
            return true;
        }
    }
    return false;
}

bool isOwnDeletablePost(const PostItem& post, const UserPtr& user)
{
    // Only these channels have a delete operation.
    const int channel = post.postType();
    const bool deletable = channel == PostItem::InterestGroupChannel || channel == PostItem::ExpertChannel ||
                           channel == PostItem::TakePhotoChannel;
    // A missing user, a user without an id or a post without an author never counts as the
    // visitor's own.
    return deletable && user && !user->sid.isNil() && post.user() &&
           post.user()->sid.longLongValue() == user->sid.longLongValue();
}

} // namespace forumlists
