/*
 * Draws one map point as a small pin that can grow into a card. The constructor places the pin so
 * its tip stands on the point and builds both faces at once: the pin picture, and a hidden card
 * with a thumbnail, a mask, two labels and a like-count button. Tapping a small icon closes any
 * enlarged sibling, animates to the card geometry and loads the thumbnail and like count
 * asynchronously; a further tap goes to the delegate. onCloseBt and onMin animate back to the
 * small geometry, and isEnlarged_ and detailTaps_ change only in the animation completions.
 */
#include "map/MapIconView.h"

#include "platform/Font.h"
#include "platform/GestureRecognizer.h"
#include "platform/Image.h"
#include "service/DataManager.h"

#include <QJsonValue>

namespace {

// A point's icon, in points of the floor view; (x, y) is the point.
struct MapIconViewStyle {
    // small and smallAnchor work together: a point at (100, 200) gives a 42 by 51 frame from (79,
    // 149), so the point lies at the pin's bottom middle.
    QSizeF small{42, 51};
    QPointF smallAnchor{21, 51}; // where the point lies in the small icon
    QRectF smallThumb{0, 0, 42, 42};
    double smallThumbRadius = 21;
    QPointF createdTitleCenter{21, 58};
    QPointF closedTitleCenter{21, 59};
    QPointF subtitleCenter{21, 72};
    QPointF closedPraiseCenter{21, 42};
    QSizeF enlarged{152, 241};
    // Enlarged, the same point (100, 200) gives a 152 by 241 frame from (24, 9); the point is at
    // the bottom middle of the 191-point card, and the text lines sit below it.
    QPointF enlargedAnchor{76, 191};
    QRectF card{0, 0, 152, 191};
    QRectF enlargedThumb{3, 3, 146, 146};
    double enlargedThumbRadius = 76;
    QPointF enlargedTitleCenter{76, 208};
    QPointF enlargedSubtitleCenter{76, 222};
    QPointF enlargedPraiseCenter{76, 243};
    QPointF countedPraiseCenter{76, 239};
    QPointF airCenter{42, 6};
    // The upward shift given to an icon that finishes enlarging while hidden at alpha 0.
    double hiddenLift = 50;
    double minimisedScale = 0.6;
    double minimisedAlpha = 0.6;

    QString air = QStringLiteral("airIcon.png");
    QString card_ = QStringLiteral("btBg.png");
    QString cardMask = QStringLiteral("btBgMask.png");
    QString loading = QStringLiteral("loading150.png");
    QString praise = QStringLiteral("praiseIcon.png");
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 15);
    QColor titleColor = QColor::fromRgbF(0.4, 0.4, 0.4);
    platform::Font subtitleFont = platform::Font::fontWithName(platform::facenames::kDidotItalic, 12);
    QColor subtitleColor = QColor::fromRgbF(0.6, 0.6, 0.6);
    platform::Font praiseFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 11);
    QColor praiseBackground{255, 122, 132};
    double praiseRadius = 5;
    platform::EdgeInsets praiseInsets{4, 4, 4, 4};
    // %1 takes the like count, which is 0 until loadPraise answers.
    QString praiseTitle = QStringLiteral(" %1 人赞");
};

const MapIconViewStyle& mapIconViewStyle()
{
    static const MapIconViewStyle s;
    return s;
}

void centre(platform::View& view, const QPointF& center)
{
    // Sizing first and centring second keeps the view centred on `center` whatever size its text
    // gives it.
    view.sizeToFit();
    view.setCenter(center);
}

// A line of the card: centred text, transparent while the icon is small.
std::shared_ptr<platform::Label> cardLabel(const platform::Font& font, const QColor& colour, const QString& text,
                                           const QPointF& center)
{
    auto label = std::make_shared<platform::Label>();
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setText(text);
    // Hidden at first; enlargedState fades the labels in.
    label->setAlpha(0);
    centre(*label, center);
    return label;
}

// The card's requests show nothing: no overlay, no message.
void startCardRequest(const DataRequestPtr& request)
{
    // A null request is ignored, so callers need not check what DataManager returned.
    if (!request)
        return;
    request->setShowHUD(false);
    request->setShowError(false);
    request->startAsynchronous();
}

} // namespace

QString MapIconView::iconImageName(const InfoItem& item)
{
    switch (item.type()) {
    case InfoItem::SpecimenType:
    case InfoItem::ExhibitType:
        // Specimens and exhibits share one picture, which switches to a visited variant once
        // visit() is true; any other unlisted type gets the craft picture.
        return item.visit() ? QStringLiteral("specimenVisitedIcon.png") : QStringLiteral("specimenIcon.png");
    case InfoItem::RemoteVideoType:
        return QStringLiteral("remoteVideoIcon.png");
    case InfoItem::GameTaskType:
        return QStringLiteral("gameTaskIcon.png");
    default:
        return QStringLiteral("craftIcon.png");
    }
}

MapIconView::MapIconView(InfoItemPtr infoItem, bool canEnglarge)
    : MapIconView(std::move(infoItem), QString(), canEnglarge)
{}

MapIconView::MapIconView(InfoItemPtr infoItem, const QString& iconImageName, bool canEnglarge)
    : platform::View(QRectF(QPointF(0, 0), mapIconViewStyle().small))
    , infoItem_(infoItem ? std::move(infoItem) : std::make_shared<InfoItem>())
    , canEnglarge_(canEnglarge)
{
    initializeUI(iconImageName);
}

MapIconView::~MapIconView()
{
    // The callbacks also hold only weak pointers and return early when the view is gone.
    if (requestThumb_)
        requestThumb_->cancel();
    if (requestPraise_)
        requestPraise_->cancel();
}

void MapIconView::initializeUI(const QString& iconImageName)
{
    const MapIconViewStyle& s = mapIconViewStyle();
    const QPointF pt = infoItem_->pt();
    // The base constructor set only the size; this puts the pin's tip on the item's point.
    setFrame(QRectF(pt - s.smallAnchor, s.small));

    iconView_ = std::make_shared<platform::ImageView>(bounds());
    addSubview(iconView_);
    airImageView_ = std::make_shared<platform::ImageView>(platform::Image::named(s.air));
    airImageView_->setCenter(s.airCenter);
    iconView_->addSubview(airImageView_);

    // The hidden card starts with the small bounds; enlargedState resizes it.
    cardView_ = std::make_shared<platform::ImageView>(bounds());
    cardView_->setImage(platform::Image::named(s.card_));
    cardView_->setAlpha(0);
    addSubview(cardView_);
    thumbView_ = std::make_shared<platform::ImageView>(s.smallThumb);
    thumbView_->setImage(platform::Image::named(s.loading));
    thumbView_->setCornerRadius(s.smallThumbRadius);
    thumbView_->setClipsToBounds(true);
    cardView_->addSubview(thumbView_);
    // Added after the thumbnail, so it is drawn above it inside the card.
    cardMaskView_ = std::make_shared<platform::ImageView>(cardView_->bounds());
    cardMaskView_->setImage(platform::Image::named(s.cardMask));
    cardView_->addSubview(cardMaskView_);

    titleLabel_ = cardLabel(s.titleFont, s.titleColor, infoItem_->title(), s.createdTitleCenter);
    addSubview(titleLabel_);
    subtitleLabel_ = cardLabel(s.subtitleFont, s.subtitleColor, infoItem_->relevanceName(), s.subtitleCenter);
    addSubview(subtitleLabel_);

    praiseBt_ = std::make_shared<platform::Button>();
    praiseBt_->setCornerRadius(s.praiseRadius);
    praiseBt_->setBackgroundColor(s.praiseBackground);
    praiseBt_->setImage(platform::Image::named(s.praise));
    praiseBt_->setTitleColor(Qt::white);
    praiseBt_->titleLabel()->setFont(s.praiseFont);
    praiseBt_->setContentEdgeInsets(s.praiseInsets);
    praiseBt_->setTitle(s.praiseTitle.arg(0));
    praiseBt_->setUserInteractionEnabled(false); // it only shows the count
    praiseBt_->setAlpha(0);
    // Sized for a count of 0 here; loadPraise resizes it for the real count.
    praiseBt_->sizeToFit();
    addSubview(praiseBt_);

    // An empty name lets setIconView choose the picture by type and visit state, including the air
    // badge; a given name is used as it stands.
    if (iconImageName.isEmpty()) {
        setIconView();
    } else {
        iconView_->setImage(platform::Image::named(iconImageName));
    }
    // Without the tap recogniser the icon never enlarges from a tap, and enlarge() also returns
    // early.
    if (canEnglarge_)
        addGestureRecognizer(
            std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer&) { onTap(); }));
}

void MapIconView::setIconView()
{
    iconView_->setImage(platform::Image::named(iconImageName(*infoItem_)));
    // The air badge shows only for specimens whose locationType is 0 and is faded out otherwise.
    const bool badge = infoItem_->type() == InfoItem::SpecimenType && infoItem_->locationType() == 0;
    airImageView_->setAlpha(badge ? 1.0 : 0.0);
}

void MapIconView::onTap()
{
    // detailTaps_ turns true as soon as enlarging begins, so a second tap, even during the
    // animation, opens the detail.
    if (detailTaps_)
        onDetailGR();
    else
        onZoomInGR(true);
}

void MapIconView::enlarge()
{
    // isEnlarged_ becomes true only when the enlarging animation finishes.
    if (!canEnglarge_ || isEnlarged_)
        return;
    onZoomInGR(false);
}

void MapIconView::onZoomInGR(bool tapped)
{
    if (tapped) {
        // The lock keeps the delegate alive for the call, and a delegate that is already gone is
        // skipped.
        if (auto keep = delegate_.lock(); auto* delegate = delegate_.get())
            delegate->willEnglargeMapIconView(*this, infoItem_);
    }
    if (View* parent = superview()) {
        // Only one card stays open: every other enlarged MapIconView among the siblings is closed,
        // and then this one is raised above them.
        const auto siblings = parent->subviews();
        for (const auto& sibling : siblings) {
            auto* other = dynamic_cast<MapIconView*>(sibling.get());
            if (other && other != this && other->isEnlarged())
                other->onCloseBt();
        }
        parent->bringSubviewToFront(this);
    }
    detailTaps_ = true;
    loadThumb();

    // The completion holds a weak pointer, so an icon destroyed during the animation is not
    // touched.
    const std::weak_ptr<MapIconView> weak = sharedAs<MapIconView>();
    platform::View::animate(
        kEnlargeDuration, [this] { enlargedState(); },
        [weak](bool) {
            auto icon = weak.lock();
            if (!icon)
                return;
            icon->isEnlarged_ = true;
            // Hidden by the map's zoom rule meanwhile: it rises with the
            // others when they come back.
            if (icon->alpha() == 0)
                icon->setFrame(icon->frame().translated(0, -mapIconViewStyle().hiddenLift));
        });
    loadPraise();
}

void MapIconView::loadThumb()
{
    // Any earlier thumbnail request is cancelled, so only the latest one can set the picture.
    if (requestThumb_)
        requestThumb_->cancel();
    const std::weak_ptr<MapIconView> weak = sharedAs<MapIconView>();
    requestThumb_ = DataManager::loadPicWithPath(infoItem_->iconPath(), [weak](platform::Image picture, bool ok) {
        auto icon = weak.lock();
        // A failed or empty result leaves the loading picture in place.
        if (!icon || !ok || picture.isNull())
            return;
        // A picture that came from the cache appears at once; a downloaded one fades in.
        const bool cached = icon->requestThumb_ && icon->requestThumb_->didUseCachedResponse();
        if (!cached) {
            platform::Transition fade;
            fade.type = platform::TransitionType::Fade;
            icon->thumbView_->addTransition(fade);
        }
        icon->thumbView_->setImage(picture);
    });
    startCardRequest(requestThumb_);
}

void MapIconView::loadPraise()
{
    if (requestPraise_)
        requestPraise_->cancel();
    const std::weak_ptr<MapIconView> weak = sharedAs<MapIconView>();
    requestPraise_ = DataManager::loadPraiseWithInfoItem(infoItem_, [weak](QJsonValue count, bool ok) {
        auto icon = weak.lock();
        if (!icon || !ok)
            return;
        const MapIconViewStyle& s = mapIconViewStyle();
        // The count arrives as JSON: 12.0 shows as 12, and a value that is not a number shows as
        // 0.
        icon->praiseBt_->setTitle(s.praiseTitle.arg(qint64(count.toDouble())));
        // After resizing for the count, the button is centred at (76, 239) instead of the (76,
        // 243) that enlargedState uses.
        centre(*icon->praiseBt_, s.countedPraiseCenter);
    });
    startCardRequest(requestPraise_);
}

void MapIconView::onDetailGR()
{
    // With no delegate, a tap on the card does nothing, and the point is not marked visited.
    auto keep = delegate_.lock();
    auto* delegate = delegate_.get();
    if (!delegate)
        return;
    // A strong reference keeps this view alive through the delegate call until setIconView below
    // has run.
    auto hold = sharedAs<MapIconView>();
    delegate->didTappedMapIconView(*this, infoItem_);
    // Marking the item visited and refreshing the picture switches a specimen or exhibit to its
    // visited picture.
    infoItem_->setVisit(true);
    setIconView();
}

QRectF MapIconView::enlargedFrame(const InfoItem& item)
{
    const MapIconViewStyle& s = mapIconViewStyle();
    return QRectF(item.pt() - s.enlargedAnchor, s.enlarged);
}

void MapIconView::enlargedState()
{
    const MapIconViewStyle& s = mapIconViewStyle();
    setFrame(enlargedFrame(*infoItem_));
    // The pin picture stretches to the card frame while it fades out, so the pin and the card
    // cross-fade.
    iconView_->setFrame(s.card);
    iconView_->setAlpha(0);
    cardView_->setFrame(s.card);
    cardView_->setAlpha(1);
    cardMaskView_->setFrame(QRectF(QPointF(0, 0), s.card.size()));
    thumbView_->setFrame(s.enlargedThumb);
    thumbView_->setCornerRadius(s.enlargedThumbRadius);
    titleLabel_->setCenter(s.enlargedTitleCenter);
    titleLabel_->setAlpha(1);
    subtitleLabel_->setCenter(s.enlargedSubtitleCenter);
    subtitleLabel_->setAlpha(1);
    praiseBt_->setCenter(s.enlargedPraiseCenter);
    praiseBt_->setAlpha(1);
}

void MapIconView::originState(bool afterClosing)
{
    const MapIconViewStyle& s = mapIconViewStyle();
    const QPointF pt = infoItem_->pt();
    setFrame(QRectF(pt - s.smallAnchor, s.small));
    const QRectF whole(QPointF(0, 0), s.small);
    iconView_->setFrame(whole);
    iconView_->setAlpha(1);
    cardView_->setFrame(whole);
    cardView_->setAlpha(0);
    cardMaskView_->setFrame(whole);
    thumbView_->setFrame(s.smallThumb);
    thumbView_->setCornerRadius(s.smallThumbRadius);
    titleLabel_->setCenter(afterClosing ? s.closedTitleCenter : s.createdTitleCenter);
    titleLabel_->setAlpha(0);
    subtitleLabel_->setCenter(s.subtitleCenter);
    subtitleLabel_->setAlpha(0);
    if (afterClosing)
        praiseBt_->setCenter(s.closedPraiseCenter);
    praiseBt_->setAlpha(0);
}

void MapIconView::onCloseBt()
{
    // An icon still animating open is not yet enlarged, so it is left alone here.
    if (!isEnlarged_)
        return;
    // Only the thumbnail request is cancelled; a like count still loading can update the hidden
    // button.
    if (requestThumb_)
        requestThumb_->cancel();
    const std::weak_ptr<MapIconView> weak = sharedAs<MapIconView>();
    platform::View::animate(
        kCloseDuration, [this] { originState(true); },
        [weak](bool) {
            if (auto icon = weak.lock()) {
                // The flags clear only when the animation ends, so taps made until then still act
                // as taps on a card.
                icon->detailTaps_ = false;
                icon->isEnlarged_ = false;
            }
        });
}

void MapIconView::onMin()
{
    const MapIconViewStyle& s = mapIconViewStyle();
    const std::weak_ptr<MapIconView> weak = sharedAs<MapIconView>();
    platform::View::animate(
        kCloseDuration,
        [this, &s] {
            // An icon already scaled down keeps its geometry; any other icon is first reset to the
            // small state, so an open card closes as it shrinks.
            if (transform().isIdentity())
                originState(true);
            setAlpha(s.minimisedAlpha);
            // Shrinks the icon to 0.6 and dims it to 0.6 alpha; it stays like this until its
            // transform and alpha are set back.
            setTransform(QTransform::fromScale(s.minimisedScale, s.minimisedScale));
        },
        [weak](bool) {
            if (auto icon = weak.lock()) {
                // Unlike onCloseBt, this completion runs whether or not the icon was enlarged.
                icon->detailTaps_ = false;
                icon->isEnlarged_ = false;
            }
        });
}
