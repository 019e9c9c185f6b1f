/*
 * Builds what the forum's screens share: attributed text in a 1.5-line paragraph style, its
 * measured height, tagged labels, a pull-to-refresh that starts at once, paged row appends, card
 * shadows and circular portraits. Text height goes through one measurer held in a function-local
 * static. heightOfText consults that measurer before laying text out itself, so a measurer set for
 * tests applies to every caller until an empty one is set. The helpers keep no other state and may
 * be called in any order.
 */
#include "community/Forum.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "service/DataManager.h"

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/PullToRefresh.h"
#include "platform/View.h"

namespace {

// Empty until a test sets it; being static, it is shared by every call for the program's whole
// run.
Forum::Measurer& testMeasurer()
{
    static Forum::Measurer measurer;
    return measurer;
}

// Both attributedText overloads start from this style; the font-less one leaves the font to
// whatever shows the string.
platform::TextAttributes paragraphAttributes()
{
    platform::ParagraphStyle style;
    style.lineHeightMultiple = Forum::kLineHeightMultiple;
    platform::TextAttributes attributes;
    attributes.paragraphStyle = style;
    return attributes;
}

} // namespace

platform::AttributedString Forum::attributedText(const QString& text)
{
    return platform::AttributedString(text, paragraphAttributes());
}

platform::AttributedString Forum::attributedText(const QString& text, const platform::Font& font)
{
    platform::TextAttributes attributes = paragraphAttributes();
    attributes.font = font;
    return platform::AttributedString(text, attributes);
}

double Forum::heightOfText(const QString& text, const platform::Font& font, double width, double boxHeight)
{
    // An empty function converts to false, so only a set measurer takes over.
    if (testMeasurer())
        return testMeasurer()(text, font, width, boxHeight);
    platform::TextLayoutOptions options;
    options.font = font;
    // A boxHeight of 0 or below (the default) gives the box no height limit, so the whole text is
    // measured; a positive one becomes the box's height.
    const QSizeF box(width, boxHeight > 0 ? boxHeight : platform::kUnboundedTextExtent);
    return platform::measureText(attributedText(text, font), box, options).size.height();
}

void Forum::setMeasurerForTesting(Measurer measurer) { testMeasurer() = std::move(measurer); }

std::shared_ptr<platform::Label> Forum::label(const platform::Font& font, const QColor& colour, int tag)
{
    auto l = std::make_shared<platform::Label>();
    l->setFont(font);
    l->setTextColor(colour);
    l->setTag(tag);
    return l;
}

std::shared_ptr<platform::PullToRefresh> Forum::attachRefresh(const std::shared_ptr<platform::ScrollView>& list,
                                                              std::function<void()> firstPage,
                                                              std::function<void()> nextPage)
{
    const QString loading = QStringLiteral("加载中，请稍后");
    auto refresh = platform::PullToRefresh::attach(list);
    refresh->setPullingText(QStringLiteral("下拉开始更新"));
    refresh->setLoadingText(loading);
    refresh->setLoadMoreText(loading);
    refresh->setOnRefresh(std::move(firstPage));
    refresh->setOnLoadMore(std::move(nextPage));
    // The refresh is started only after both callbacks are in place.
    refresh->startRefresh();
    return refresh;
}

std::vector<platform::IndexPath> Forum::appendPage(QList<PostItemPtr>& rows, const PageItem<PostItem>& page,
                                                   qint64& currentPage)
{
    std::vector<platform::IndexPath> added;
    // Positions count from the row count before the append: with 20 rows and a page of 10 records
    // they are items 20 to 29 of section 0, where counting afterwards would give 30 to 39.
    for (int i = 0; i < page.datas().size(); ++i)
        added.push_back(platform::IndexPath::forItem(int(rows.size()) + i, 0));
    // The page number is the one the server reports, not the old one plus one, and it is taken
    // even from a page with no records.
    currentPage = page.currentPage().longLongValue();
    rows.append(page.datas());
    return added;
}

void Forum::styleCard(platform::View& card)
{
    card.setCornerRadius(10.0);
    card.setShadowOffset(QPointF(0, 2));
    card.setShadowColor(Qt::black);
    card.setShadowRadius(1.0);
    card.setShadowOpacity(0.15);
}

void Forum::showPortrait(const std::shared_ptr<QVRemoteImageView>& view, const QString& path)
{
    // The radius comes from the bounds at this call, so it gives a circle only for a square view,
    // and a view resized later keeps the old rounding.
    view->setCornerRadius(view->bounds().width() / 2);
    view->setClipsToBounds(true);
    view->setImage(platform::Image::named(QStringLiteral("loading150.png")));
    // Loads pending for this same view are dropped first, so a reply to an earlier request (for a
    // reused cell, say) does not replace this one; the loader is addressed with the view as an
    // ImageView.
    QVRemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(static_cast<platform::ImageView*>(view.get()));
    // Without a path the placeholder stays.
    if (!path.isEmpty())
        view->setImageURL(QUrl(DataManager::getImageURLWithPath(path)));
}
