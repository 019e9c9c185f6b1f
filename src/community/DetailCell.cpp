/*
 * Builds a post row whose subviews are made once in the constructor and found again by tag, so the
 * lists can reuse one cell for any post. fillWithPost writes the title, text, reply line, author
 * and up to four pictures. It first hides every picture slot, so a reused row shows none of its
 * earlier post's pictures. showMarks sets the two marks separately from the post. heightForPost
 * gives the row height, taller with pictures, and layoutSubviews pins the reply line to the bottom
 * of whatever height the row gets.
 */
#include "community/DetailCell.h"

#include "service/DataManager.h"

#include "app/GuideLook.h"
#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"

#include "platform/DateFormat.h"
#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/Label.h"

#include <algorithm>

namespace {

// A post row, 754 points wide: the author on the left, the post beside.
struct DetailCellStyle {
    double heightWithPictures = 220;
    double heightWithoutPictures = 120;
    QRectF portrait{26, 18, 48, 48};
    QRectF nickname{8, 70, 84, 18};
    platform::Font nicknameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 12);
    QRectF title{100, 14, 560, 26};
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 17);
    QRectF hotMark{676, 16, 22, 22};
    QRectF essenceMark{703, 16, 22, 22};
    // -27 is 676 - 703, which moves the essence mark onto the hot mark's x.
    double markShift = -27; // the essence mark in the hot mark's place
    QColor hotColour = guidelook::kOrange;
    QColor essenceColour{76, 175, 80};
    platform::Font markFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 13);
    QRectF text{100, 42, 630, 40};
    platform::Font textFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    QColor textColour{110, 110, 110};
    // Picture i sits at x = 100 + 112 * i: 100, 212, 324 and 436, each 100 wide, leaving 12-point
    // gaps.
    QRectF picture{100, 88, 100, 100}; // the first; the others follow
    double pictureStep = 112;
    double pictureRadius = 5;
    double replyLineBottom = 8; // above the row's end
    // Its y of 0 is replaced in layoutSubviews: a 220-point row puts it at 220 - 8 - 20 = 192, a
    // 120-point row at 92.
    QRectF replyLine{100, 0, 630, 20};
    platform::Font replyFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 12);
    QColor replyColour = guidelook::kBrand;
    QString placeholder = QStringLiteral("loading150.png");
    QString noReplies = QStringLiteral("已有回复0条");
    // %1 takes the reply count, %2 the last replier's nickname and %3 the date.
    QString replies = QStringLiteral("已有回复%1条 最后回复来自 %2 %3");
    QString replyDateFormat = QStringLiteral("yyyy.MM.dd HH:mm");
};

const DetailCellStyle& detailCellStyle()
{
    static const DetailCellStyle s;
    return s;
}

std::shared_ptr<platform::Label> detailLabel(int tag, const QRectF& frame, const platform::Font& font,
                                             const QColor& colour)
{
    auto l = std::make_shared<platform::Label>(frame);
    l->setTag(tag);
    l->setFont(font);
    l->setTextColor(colour);
    return l;
}

std::shared_ptr<platform::Label> mark(int tag, const QRectF& frame, const QString& text, const QColor& colour)
{
    auto m = detailLabel(tag, frame, detailCellStyle().markFont, Qt::white);
    m->setText(text);
    m->setTextAlignment(platform::TextAlignment::Center);
    m->setBackgroundColor(colour);
    m->setCornerRadius(4);
    m->setClipsToBounds(true);
    // Marks start transparent; only showMarks reveals them.
    m->setAlpha(0);
    return m;
}

// The placeholder until the picture at `path` arrives; a late picture of
// the row's earlier post is cancelled first.
void showPicture(QVRemoteImageView& view, const QString& path)
{
    // Cancels before setting the placeholder, so a late image for the previous path cannot
    // overwrite this one.
    QVRemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(&view);
    view.setImage(platform::Image::named(detailCellStyle().placeholder));
    // An empty path leaves the placeholder showing.
    if (!path.isEmpty())
        view.setImageURL(QUrl(DataManager::getImageURLWithPath(path)));
}

template <class V> std::shared_ptr<V> tagged(const platform::View& content, int tag)
{
    // The cast is unchecked: a caller must ask for the type that was added under that tag.
    // const_cast lets viewWithTag be reached from a const view.
    return std::static_pointer_cast<V>(const_cast<platform::View&>(content).viewWithTag(tag));
}

} // namespace

DetailCell::DetailCell(const QString& reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier)
{
    const DetailCellStyle& s = detailCellStyle();
    auto content = contentView();
    auto portrait = std::make_shared<QVRemoteImageView>(s.portrait);
    // These tags must match the ones fillWithPost, showMarks and layoutSubviews look up.
    portrait->setTag(6);
    portrait->setContentMode(platform::ContentMode::ScaleAspectFill);
    content->addSubview(portrait);
    auto nickname = detailLabel(5, s.nickname, s.nicknameFont, s.textColour);
    nickname->setTextAlignment(platform::TextAlignment::Center);
    content->addSubview(nickname);
    content->addSubview(detailLabel(1, s.title, s.titleFont, Qt::black));
    content->addSubview(mark(7, s.hotMark, QStringLiteral("热"), s.hotColour));
    content->addSubview(mark(8, s.essenceMark, QStringLiteral("精"), s.essenceColour));
    auto text = detailLabel(2, s.text, s.textFont, s.textColour);
    // Long text is cut to two lines with an ellipsis at the end.
    text->setNumberOfLines(2);
    text->setLineBreakMode(platform::LineBreakMode::TruncateTail);
    content->addSubview(text);
    for (int i = 0; i < kMaxPictures; ++i) {
        auto picture = std::make_shared<QVRemoteImageView>(s.picture.translated(s.pictureStep * i, 0));
        // Tags 10 to 13 for the four slots; fillWithPost addresses slot i as 10 + i.
        picture->setTag(10 + i);
        picture->setContentMode(platform::ContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        content->addSubview(picture);
    }
    content->addSubview(detailLabel(4, s.replyLine, s.replyFont, s.replyColour));
}

double DetailCell::heightForPost(const PostItem& post)
{
    return post.picPaths().isEmpty() ? detailCellStyle().heightWithoutPictures : detailCellStyle().heightWithPictures;
}

void DetailCell::fillWithPost(const PostItem& post)
{
    const DetailCellStyle& s = detailCellStyle();
    auto content = contentView();
    tagged<platform::Label>(*content, 1)->setText(post.title());
    tagged<platform::Label>(*content, 2)->setText(post.content());

    // Hides every slot first, so a post with fewer pictures leaves no stale ones showing.
    for (int i = 0; i < kMaxPictures; ++i) {
        auto picture = tagged<QVRemoteImageView>(*content, 10 + i);
        picture->setCornerRadius(s.pictureRadius);
        picture->setAlpha(0);
    }
    const QStringList& paths = post.picPaths();
    // Paths beyond the fourth are ignored.
    for (int i = 0; i < std::min<int>(int(paths.size()), kMaxPictures); ++i) {
        auto picture = tagged<QVRemoteImageView>(*content, 10 + i);
        showPicture(*picture, paths[i]);
        picture->setAlpha(1);
    }

    const qint64 replies = post.replyTotal().longLongValue();
    QString replyLine = s.noReplies;
    // A zero or negative total shows the no-replies line.
    if (replies >= 1) {
        const QString nickname = post.replyUser() ? post.replyUser()->nickname : QString();
        const QString date =
            post.replyDate().isValid() ? platform::DateFormat::format(post.replyDate(), s.replyDateFormat) : QString();
        // arg(replies) fills %1, then arg(nickname, date) fills %2 and %3. trimmed drops the
        // trailing space left when the date is empty.
        replyLine = s.replies.arg(replies).arg(nickname, date).trimmed();
    }
    tagged<platform::Label>(*content, 4)->setText(replyLine);

    const UserPtr& author = post.user();
    tagged<platform::Label>(*content, 5)->setText(author ? author->nickname : QString());
    auto portrait = tagged<QVRemoteImageView>(*content, 6);
    portrait->setClipsToBounds(true);
    // Half the width makes the portrait round: 48 / 2 = 24.
    portrait->setCornerRadius(portrait->bounds().width() / 2);
    showPicture(*portrait, author ? author->portraitPath : QString());
}

void DetailCell::showMarks(bool hot, bool essence)
{
    auto content = contentView();
    content->viewWithTag(7)->setAlpha(hot ? 1.0 : 0.0);
    auto essenceMark = content->viewWithTag(8);
    essenceMark->setAlpha(essence ? 1.0 : 0.0);
    // When the post is not hot, the essence mark shifts left by 27 into the hot mark's slot;
    // otherwise it stays at 703.
    essenceMark->setTransform(hot ? QTransform() : QTransform::fromTranslate(detailCellStyle().markShift, 0));
}

void DetailCell::layoutSubviews()
{
    // The base layout runs first, so bounds() already holds the row's final height.
    platform::TableViewCell::layoutSubviews();
    const DetailCellStyle& s = detailCellStyle();
    const QRectF line = s.replyLine;
    contentView()->viewWithTag(4)->setFrame(
        QRectF(line.x(), bounds().height() - s.replyLineBottom - line.height(), line.width(), line.height()));
}
