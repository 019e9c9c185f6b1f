/*
 * Holds the helpers the exhibit screens share. Picture loads go through DataManager with caching
 * and no overlay. They report only usable pictures, together with whether each came from the
 * cache. The crop helpers cut the centre of a picture to the proportions of a box. The praise box
 * is built from fixed style values, and the praise requests write the server's count into its
 * button. Article addresses join the configured base, or a built-in one, to the percent-encoded
 * key.
 */
#include "exhibits/ExhibitsCommon.h"

#include "app/WebViewController.h"

#include "platform/Font.h"
#include "platform/UserDefaults.h"

namespace {

// The praise box, in points.
struct ExhibitsCommonStyle {
    QSizeF box{244, 243};
    QString background = QStringLiteral("praiseBg.png");
    double buttonWidth = 100;
    double buttonHeight = 92;
    QString buttonPicture = QStringLiteral("praiseIcon1.png");
    platform::EdgeInsets buttonInsets{0, 16, -8, 0};
    QString firstCount = QStringLiteral("0");
    platform::Font countFont = platform::Font::fontWithName(platform::facenames::kDidotItalic, 17);
    QColor countColour = Qt::white;
    QString encyclopaediaBase = QStringLiteral("http://zh.wikipedia.org/wiki/");
};

const ExhibitsCommonStyle& exhibitsCommonStyle()
{
    static const ExhibitsCommonStyle s;
    return s;
}

// The configured article base. The settings defaults are registered at
// start-up only when no server address is stored, so a missing key falls
// back to the settings bundle.
QString encyclopaediaBase()
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(exhibits::kEncyclopaediaBaseKey);
    // When the key is missing, the settings defaults are registered before it is read. A base that
    // is still empty afterwards falls back to the style's built-in address.
    if (!defaults.containsKey(key))
        DataManager::registerDefaultsFromSettingsBundle();
    const QString base = defaults.stringForKey(key);
    return base.isEmpty() ? exhibitsCommonStyle().encyclopaediaBase : base;
}

} // namespace

namespace exhibits {

DataRequestPtr startPictureLoad(const QString& path, bool showError, PictureArrival arrival)
{
    // The request is its own callback's only way to say where the answer came from.
    auto request = std::make_shared<DataRequestPtr>();
    *request =
        DataManager::loadPicWithPath(path, [request, arrival = std::move(arrival)](platform::Image picture, bool ok) {
            // Emptying the holder removes the request's hold on itself through its own callback.
            // It also hands over the finished request so the code can ask whether the cache
            // answered.
            const DataRequestPtr done = std::exchange(*request, nullptr);
            // Failures, null pictures and a missing callback all end here without a call.
            if (ok && !picture.isNull() && arrival)
                arrival(picture, done && done->didUseCachedResponse());
        });
    // The holder is filled before the request is configured and started.
    DataRequestPtr started = *request;
    started->setShowHUD(false);
    started->setShowError(showError);
    started->setCache(true);
    started->startAsynchronous();
    return started;
}

QImage croppedToAspect(const QImage& picture, const QSizeF& box)
{
    // A null picture or an empty box comes back unchanged.
    if (picture.isNull() || box.isEmpty())
        return picture;
    // Example: a 300 x 400 picture with a 100 x 100 box has aspect 1, so the size is 300 x 300,
    // which fits; the middle is (0, 50, 300, 300). A 400 x 100 picture with a 200 x 100 box first
    // gives 400 x 200, which is too tall. The size becomes 200 x 100, placed at x 100.
    const double aspect = box.width() / box.height();
    QSizeF size(picture.width(), picture.width() / aspect);
    if (size.height() > picture.height())
        size = QSizeF(picture.height() * aspect, picture.height());
    const QRect middle(int((picture.width() - size.width()) / 2), int((picture.height() - size.height()) / 2),
                       int(size.width()), int(size.height()));
    return picture.copy(middle);
}

platform::Image aspectFilled(const platform::Image& picture, const QSizeF& box)
{
    const QImage middle = croppedToAspect(picture.qimage(), box);
    if (middle.isNull() || box.isEmpty())
        return picture;
    // The scale is source pixels per box point. A middle 400 pixels wide for a 200-point box gets
    // scale 2, so it shows exactly 200 points wide.
    return platform::Image::fromQImage(middle, middle.width() / box.width());
}

PraiseBox makePraiseBox(double containerWidth)
{
    const ExhibitsCommonStyle& s = exhibitsCommonStyle();
    PraiseBox box;
    // The box sits at the container's top right, at x = containerWidth - 244.
    box.view =
        std::make_shared<platform::View>(QRectF(containerWidth - s.box.width(), 0, s.box.width(), s.box.height()));
    auto background = std::make_shared<platform::ImageView>(QRectF(QPointF(0, 0), s.box));
    background->setImage(platform::Image::named(s.background));
    box.view->addSubview(background);

    box.button =
        std::make_shared<platform::Button>(QRectF(s.box.width() - s.buttonWidth, 0, s.buttonWidth, s.buttonHeight));
    box.button->setBackgroundImage(platform::Image::named(s.buttonPicture));
    box.button->setContentEdgeInsets(s.buttonInsets);
    box.button->setTitle(s.firstCount);
    box.button->setTitleColor(s.countColour);
    box.button->titleLabel()->setFont(s.countFont);
    box.view->addSubview(box.button);
    return box;
}

void showPraiseCount(platform::Button& button, const QJsonValue& result)
{
    QString text;
    if (result.isDouble()) {
        const double count = result.toDouble();
        // Whole numbers print without a fraction: 12.0 shows as "12" and 12.5 as "12.5".
        text = count == double(qint64(count)) ? QString::number(qint64(count)) : QString::number(count);
    } else if (result.isString()) {
        text = result.toString();
    }
    // An answer without a count leaves the count shown.
    if (!text.isEmpty())
        button.setTitle(text);
}

DataRequestPtr startPraise(PraiseAction action, const InfoItemPtr& point,
                           const std::shared_ptr<platform::Button>& button)
{
    // Only a weak pointer to the button is captured. A running request therefore neither keeps the
    // button alive nor writes to one that is gone.
    const std::weak_ptr<platform::Button> weak = button;
    auto arrival = [weak](QJsonValue result, bool ok) {
        auto shown = weak.lock();
        if (shown && ok)
            showPraiseCount(*shown, result);
    };
    // Load and Post differ only in which DataManager call makes the request; the answer is handled
    // the same way for both.
    DataRequestPtr request = action == PraiseAction::Load ? DataManager::loadPraiseWithInfoItem(point, arrival)
                                                          : DataManager::postPraiseWithInfoItem(point, arrival);
    request->setShowHUD(false);
    request->setShowError(false);
    request->startAsynchronous();
    return request;
}

QUrl encyclopaediaURL(const QString& key)
{
    if (key.isEmpty())
        return {};
    // Characters a path segment may hold as they are stay readable; "/",
    // "?", "#" and everything outside ASCII are escaped.
    const QByteArray segment = QUrl::toPercentEncoding(key, QByteArrayLiteral("!$&'()*+,;=:@"));
    // Example: the key "A/B" becomes the segment "A%2FB". It is appended directly to the base with
    // no slash added, so the base must carry its own trailing "/".
    return WebViewController::webURL(encyclopaediaBase() + QString::fromLatin1(segment));
}

} // namespace exhibits
