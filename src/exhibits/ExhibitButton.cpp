#include "exhibits/ExhibitButton.h"

#include "exhibits/ExhibitsCommon.h"

#include "app/GlowLabel.h"

#include <algorithm>

namespace {

struct ExhibitButtonStyle {
    double border = 4;
    QString placeholder = QStringLiteral("loading150.png");
    QRectF nameLabel{0, 158, 150, 22};
    QRectF latinLabel{0, 182, 150, 12};
    platform::Font nameFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 22);
    QColor nameColour = QColor::fromRgbF(0.4, 0.4, 0.4);
    platform::Font latinFont = platform::Font::fontWithName(platform::facenames::kDidotItalic, 12);
    // As dark as the name: the white outline round a lighter grey left the
    // Latin name barely legible on the strip's dark backdrop and on the
    // search result's light ground alike.
    QColor latinColour = QColor::fromRgbF(0.4, 0.4, 0.4);
    double fade = 1.0; // seconds
};

const ExhibitButtonStyle& exhibitButtonStyle()
{
    static const ExhibitButtonStyle s;
    return s;
}

// Sized to its text and centred on the picture's middle, keeping its top.
void centreUnder(platform::Label& label, double middle)
{
    label.sizeToFit();
    const QRectF f = label.frame();
    label.setFrame(QRectF(middle - f.width() / 2, f.top(), f.width(), f.height()));
}

} // namespace

ExhibitButton::ExhibitButton(ExhibitItemPtr exhibit)
    : platform::View(QRectF(0, 0, 2 * kRadius, 2 * kRadius))
    , exhibitItem_(std::move(exhibit))
{
    const ExhibitButtonStyle& s = exhibitButtonStyle();
    nameFont_ = s.nameFont;
    nameColor_ = s.nameColour;
    latinFont_ = s.latinFont;
    latinColor_ = s.latinColour;
    initializeUI();
}

ExhibitButton::~ExhibitButton()
{
    // An answer arriving after the button is gone does nothing.
    exhibits::cancelRequest(request_);
}

void ExhibitButton::initializeUI()
{
    const ExhibitButtonStyle& s = exhibitButtonStyle();
    setBackgroundColor(Qt::transparent);
    const ExhibitItem empty;
    const ExhibitItem& exhibit = exhibitItem_ ? *exhibitItem_ : empty;

    iconBt_ = std::make_shared<platform::Button>(bounds());
    iconBt_->setBackgroundColor(Qt::white);
    iconBt_->setBorderWidth(s.border);
    iconBt_->setBorderColor(holeColor_);
    iconBt_->setCornerRadius(radius_);
    iconBt_->setClipsToBounds(true);
    iconBt_->imageView()->setContentMode(platform::ContentMode::ScaleAspectFill);
    iconBt_->setBackgroundImage(platform::Image::named(s.placeholder));
    addSubview(iconBt_);

    // The names hang below the frame: drawn, but never touched.
    nameLabel_ = std::make_shared<GlowLabel>(s.nameLabel);
    nameLabel_->setText(exhibit.name());
    nameLabel_->setFont(nameFont_);
    nameLabel_->setTextColor(nameColor_);
    nameLabel_->setTextAlignment(platform::TextAlignment::Center);
    nameLabel_->setUserInteractionEnabled(false);
    centreUnder(*nameLabel_, radius_);
    addSubview(nameLabel_);

    // The Latin name keeps the 2 points below the name that their first
    // frames leave, measured from the name as it shows: a line of our face
    // is taller than the name's first 22 points, and the two names would
    // run into each other.
    const double nameBottom = std::max(s.nameLabel.bottom(), nameLabel_->frame().bottom());
    latinLabel_ = std::make_shared<GlowLabel>(s.latinLabel.translated(0, nameBottom - s.nameLabel.bottom()));
    latinLabel_->setText(exhibit.latinName());
    latinLabel_->setFont(latinFont_);
    latinLabel_->setTextColor(latinColor_);
    latinLabel_->setTextAlignment(platform::TextAlignment::Center);
    latinLabel_->setShadowColor(Qt::white);
    latinLabel_->setUserInteractionEnabled(false);
    centreUnder(*latinLabel_, radius_);
    addSubview(latinLabel_);
}

void ExhibitButton::showImage()
{
    exhibits::cancelRequest(request_);
    if (!exhibitItem_)
        return;
    const std::weak_ptr<ExhibitButton> weak = std::static_pointer_cast<ExhibitButton>(sharedView());
    request_ = exhibits::startPictureLoad(exhibitItem_->iconPath(), false,
                                          [weak](const platform::Image& picture, bool cached) {
                                              if (auto self = weak.lock())
                                                  self->showPicture(picture, cached);
                                          });
}

void ExhibitButton::showPicture(const platform::Image& picture, bool cached)
{
    request_.reset();
    iconBt_->setImage(exhibits::aspectFilled(picture, bounds().size()));
    if (cached)
        return;
    auto image = iconBt_->imageView();
    image->setAlpha(0);
    platform::View::animate(exhibitButtonStyle().fade, [image] { image->setAlpha(1); });
}
