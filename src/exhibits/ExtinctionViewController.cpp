/*
 * Builds the extinction card: a fixed 320 x 384 view. The title shows the year of extinction, and
 * the species' picture sits over a loading placeholder. Below come the species' two names and a
 * button that hands the species to the URL callback. viewDidLoad builds the views, fills them from
 * the item and starts the picture load. showIcon reveals the picture when it arrives. The load is
 * cancelled when the card leaves the screen or is destroyed, and its callback holds the card only
 * weakly.
 */
#include "exhibits/ExtinctionViewController.h"

#include "exhibits/ExhibitsCommon.h"

#include "platform/Font.h"

namespace {

// The card, in points; the popover takes its size.
struct ExtinctionViewControllerStyle {
    QSizeF card{320, 384};
    QColor background{250, 248, 244};
    QRectF titleLabel{20, 14, 280, 32};
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 20);
    QColor rust{201, 85, 56};
    QString titleFormat = QStringLiteral("灭绝于%1年");
    QRectF picture{20, 54, 280, 200};
    double cornerRadius = 5;
    QString placeholder = QStringLiteral("picture_loading.png");
    QColor placeholderBackground{232, 228, 220};
    QRectF nameLabel{20, 264, 280, 30};
    platform::Font nameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 22);
    QColor nameColour{51, 51, 51};
    QRectF enNameLabel{20, 296, 280, 22};
    platform::Font enNameFont = platform::Font::fontWithName(platform::facenames::kDidotItalic, 16);
    QColor enNameColour{128, 128, 128};
    QRectF urlBt{60, 330, 200, 38};
    QString urlTitle = QStringLiteral("查看百科");
    platform::Font urlFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 17);
    double fade = 0.5; // seconds
};

const ExtinctionViewControllerStyle& extinctionViewControllerStyle()
{
    static const ExtinctionViewControllerStyle s;
    return s;
}

// Every card label is centred; only the frame, font and colour differ.
std::shared_ptr<platform::Label> makeLabel(const QRectF& frame, const platform::Font& font, const QColor& colour)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(platform::TextAlignment::Center);
    return label;
}

} // namespace

ExtinctionViewController::ExtinctionViewController(ExtinctionItemPtr extinction)
    : platform::ViewController(QStringLiteral("ExtinctionViewController"))
    , extinctionItem_(std::move(extinction))
{}

// The picture's load ends with the card, shown or not: left to run, a load
// whose picture was being decoded holds itself until the decoding reports,
// which an ending program never does.
ExtinctionViewController::~ExtinctionViewController() { exhibits::cancelRequest(requestIcon_); }

void ExtinctionViewController::loadView()
{
    setView(std::make_shared<platform::View>(QRectF(QPointF(0, 0), extinctionViewControllerStyle().card)));
}

void ExtinctionViewController::viewDidLoad()
{
    const ExtinctionViewControllerStyle& s = extinctionViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);

    titleLabel_ = makeLabel(s.titleLabel, s.titleFont, s.rust);
    loadingImageView_ = std::make_shared<platform::ImageView>(s.picture);
    loadingImageView_->setImage(platform::Image::named(s.placeholder));
    loadingImageView_->setBackgroundColor(s.placeholderBackground);
    iconImageView_ = std::make_shared<platform::ImageView>(s.picture);
    // Aspect fill, with the clipping set below, fills the 280 x 200 frame without distortion and
    // cuts off whatever overflows.
    iconImageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    nameLabel_ = makeLabel(s.nameLabel, s.nameFont, s.nameColour);
    enNameLabel_ = makeLabel(s.enNameLabel, s.enNameFont, s.enNameColour);
    urlBt_ = std::make_shared<platform::Button>(s.urlBt);
    urlBt_->setTitle(s.urlTitle);
    urlBt_->setTitleColor(Qt::white);
    urlBt_->titleLabel()->setFont(s.urlFont);
    urlBt_->setBackgroundColor(s.rust);
    urlBt_->setCornerRadius(s.cornerRadius);
    urlBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                      [this](platform::Control&) { onUrlBt(); });
    // The add order is the stacking order. iconImageView_, added after loadingImageView_ with the
    // same frame, lies on top of it.
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{
             titleLabel_, loadingImageView_, iconImageView_, nameLabel_, enNameLabel_, urlBt_})
        root->addSubview(v);

    // A null item falls back to a default ExtinctionItem, so the card still builds from whatever
    // that item holds.
    const ExtinctionItem empty;
    const ExtinctionItem& species = extinctionItem_ ? *extinctionItem_ : empty;
    // The age is the server's text as it came: "1681", "约1445".
    titleLabel_->setText(s.titleFormat.arg(species.age()));
    loadingImageView_->setCornerRadius(s.cornerRadius);
    iconImageView_->setCornerRadius(s.cornerRadius);
    iconImageView_->setClipsToBounds(true);

    // Dropping any earlier load first keeps at most one load tied to requestIcon_.
    exhibits::cancelRequest(requestIcon_);
    const std::weak_ptr<ExtinctionViewController> weak = sharedAs<ExtinctionViewController>();
    requestIcon_ =
        exhibits::startPictureLoad(species.iconPath(), false, [weak](const platform::Image& picture, bool cached) {
            if (auto self = weak.lock())
                self->showIcon(picture, cached);
        });

    nameLabel_->setText(species.name());
    enNameLabel_->setText(species.enName());
}

void ExtinctionViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    // Leaving the screen stops a pending picture load.
    exhibits::cancelRequest(requestIcon_);
}

void ExtinctionViewController::showIcon(const platform::Image& picture, bool cached)
{
    // The load has finished, so the kept request is released before the picture is shown.
    requestIcon_.reset();
    iconImageView_->setImage(picture);
    // A cached picture appears at once. Only a downloaded picture fades in, over the style's 0.5
    // seconds, while the placeholder fades out.
    if (cached) {
        iconImageView_->setAlpha(1);
        loadingImageView_->setAlpha(0);
        return;
    }
    iconImageView_->setAlpha(0);
    // The two views are captured by shared pointer so the animation can reach them without going
    // through the card.
    auto icon = iconImageView_;
    auto loading = loadingImageView_;
    platform::View::animate(extinctionViewControllerStyle().fade, [icon, loading] {
        icon->setAlpha(1);
        loading->setAlpha(0);
    });
}

void ExtinctionViewController::onUrlBt()
{
    // Nothing happens without a callback, and the item passed on may be null.
    if (onURL_)
        onURL_(extinctionItem_);
}
