/*
 * Builds the look the treasure-hunt screens share: a white image view a fifth larger than a round
 * picture frame and centred on it, and a pill-shaped accent button.
 */
#include "treasurehunt/HuntLook.h"

#include "platform/Button.h"
#include "platform/ImageView.h"

namespace huntlook {

std::shared_ptr<platform::ImageView> blurImageViewFor(const QRectF& frameBounds)
{
    constexpr double kOverhang = 1.2;
    auto view = std::make_shared<platform::ImageView>(
        QRectF(0, 0, frameBounds.width() * kOverhang, frameBounds.height() * kOverhang));
    view->setCenter(frameBounds.center());
    view->setBackgroundColor(Qt::white);
    return view;
}

void makeAccentButton(platform::Button& button, const platform::Font& font, QStringView title)
{
    button.setBackgroundColor(kAccent);
    // Half the height as the radius rounds both ends fully, so the button's bounds must be set
    // before this call.
    button.setCornerRadius(button.bounds().height() / 2);
    button.titleLabel()->setFont(font);
    button.setTitleColor(kAccentTitle);
    button.setTitle(title.toString());
}

} // namespace huntlook
