/*
 * Builds the parts the account forms share, all styled from one record: a labelled field row, a
 * centred grey title, a filled or outlined button, a short text message and a circular portrait
 * button. makeRow, makeTitle and makeButton each return new views that the caller adds to its own
 * views. All of them read their look through accountFormStyle(), which builds it once.
 */
#include "account/AccountForm.h"

#include "app/GuideLook.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/ProgressHUD.h"

namespace {

// The sizes, colours and picture names every builder uses, so each form takes the same look from
// one place.
struct AccountFormStyle {
    QColor rowBackground = Qt::white;
    double rowCorner = 6;
    double titleWidth = 88;
    double inset = 12;
    QColor title{102, 102, 102};
    QColor field{51, 51, 51};
    double textSize = 18;
    QColor accent = guidelook::kBrand;
    QString primaryPicture = QStringLiteral("account_button.png");
    QString outlinedPicture = QStringLiteral("account_button_light.png");
    QMarginsF buttonCaps{10, 10, 10, 10};
};

const AccountFormStyle& accountFormStyle()
{
    // A function-local static is built on the first call, and only once even across threads, so
    // every builder reads the same instance.
    static const AccountFormStyle s;
    return s;
}

} // namespace

namespace accountform {

platform::Font font(double points) { return platform::Font::fontWithName(platform::facenames::kHeitiSCLight, points); }

Row makeRow(const QRectF& frame, const QString& title, const QString& placeholder, bool secure)
{
    const AccountFormStyle& s = accountFormStyle();
    Row row;
    row.view = std::make_shared<platform::View>(frame);
    row.view->setBackgroundColor(s.rowBackground);
    row.view->setCornerRadius(s.rowCorner);

    auto label = std::make_shared<platform::Label>(QRectF(s.inset, 0, s.titleWidth, frame.height()));
    label->setText(title);
    label->setFont(font(s.textSize));
    label->setTextColor(s.title);
    row.view->addSubview(label);

    // The field starts where the title's column ends, stops one inset short of the right edge and
    // is 4 points in from the top and bottom. In a 400 by 48 row it spans x 100 to 388 and is 40
    // high.
    const double x = s.inset + s.titleWidth;
    row.field = std::make_shared<QVTextField>(QRectF(x, 4, frame.width() - x - s.inset, frame.height() - 8));
    row.field->setFont(font(s.textSize));
    row.field->setTextColor(s.field);
    row.field->setPlaceholder(placeholder);
    row.field->setSecureTextEntry(secure);
    row.field->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
    row.view->addSubview(row.field);
    return row;
}

std::shared_ptr<platform::Label> makeTitle(const QRectF& frame, const QString& text, double points)
{
    auto title = std::make_shared<platform::Label>(frame);
    title->setText(text);
    title->setFont(font(points));
    title->setTextColor(accountFormStyle().title);
    title->setTextAlignment(platform::TextAlignment::Center);
    return title;
}

std::shared_ptr<platform::Button> makeButton(const QRectF& frame, const QString& title, bool primary)
{
    const AccountFormStyle& s = accountFormStyle();
    auto button = std::make_shared<platform::Button>(frame);
    // The 10-point caps keep the picture's edges unscaled while the middle stretches, so the
    // button's ends keep their shape at any width.
    const platform::Image picture = platform::Image::named(primary ? s.primaryPicture : s.outlinedPicture);
    button->setBackgroundImage(picture.resizableImageWithCapInsets(s.buttonCaps));
    button->setTitle(title);
    button->setTitleColor(primary ? QColor(Qt::white) : s.accent);
    button->titleLabel()->setFont(font(20));
    return button;
}

void showMessage(const std::shared_ptr<platform::View>& view, const QString& text, double seconds, double yOffset)
{
    if (!view)
        return;
    auto hud = platform::ProgressHUD::showHUDAddedTo(view, true);
    hud->setMode(platform::ProgressHUD::Text);
    hud->setLabelText(text);
    hud->setYOffset(yOffset);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, seconds);
}

} // namespace accountform

PortraitButton::PortraitButton(const QRectF& frame)
    : platform::Button(frame)
{
    // Clipping, with a corner of half the width, cuts the button to a circle when its frame is
    // square.
    setClipsToBounds(true);
    setCornerRadius(frame.width() / 2);
    imageView()->setContentMode(platform::ContentMode::ScaleAspectFill);
}

void PortraitButton::layoutSubviews()
{
    platform::Button::layoutSubviews();
    // After the base layout, the image view is stretched over the whole bounds so that the aspect
    // fill covers the circle.
    imageView()->setFrame(bounds());
}
