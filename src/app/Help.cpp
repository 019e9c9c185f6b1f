/*
 * Shared static helpers for the screens: text attributes in one rust colour for the floor marks,
 * view sizes that follow how the device is held, an MD5 wrapper, an animated image view built from
 * GIF bytes, and detaching a child panel. The one-argument viewSize asks deviceOrientation() for
 * the primary screen's orientation and hands it to the two-argument form. Nothing is kept between
 * calls; each call reads the screen or its arguments afresh.
 */
#include "app/Help.h"

#include "platform/Font.h"
#include "platform/GifDecoder.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/View.h"
#include "platform/ViewController.h"
#include "service/Digest.h"

#include <QColor>
#include <QGuiApplication>
#include <QScreen>

#include <vector>

namespace {

// One colour for all four attribute sets below, so the large and small floor marks match.
const QColor kRust(201, 85, 56);

// Pairs the named face, passed as Latin-1, at the given point size with kRust.
platform::TextAttributes attributes(const char* face, double size)
{
    return platform::TextAttributes(platform::Font::fontWithName(QString::fromLatin1(face), size), kRust);
}

} // namespace

platform::TextAttributes Help::navSubTitleAttribute1() { return attributes("HelveticaNeue-Light", 50); }
platform::TextAttributes Help::navSubTitleAttribute2() { return attributes("HelveticaNeue-UltraLight", 50); }
platform::TextAttributes Help::floorTitleAttribute1() { return attributes("HelveticaNeue-Light", 18); }
platform::TextAttributes Help::floorTitleAttribute2() { return attributes("HelveticaNeue-UltraLight", 18); }

QSizeF Help::viewSize(const platform::View* view) { return viewSize(view, deviceOrientation()); }

QSizeF Help::viewSize(const platform::View* view, DeviceOrientation orientation)
{
    if (!view)
        return {};
    const QSizeF size = view->bounds().size();
    // Only the two upright orientations keep (width, height); every other value, Unknown, FaceUp
    // and FaceDown included, swaps them, so bounds of 1024×768 come back as 768×1024.
    if (orientation == DeviceOrientation::Portrait || orientation == DeviceOrientation::PortraitUpsideDown)
        return size;
    return size.transposed();
}

Help::DeviceOrientation Help::deviceOrientation()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the guide takes landscape, the same answer the default case gives for
    // any orientation Qt reports that is not matched below.
    if (!screen)
        return DeviceOrientation::LandscapeLeft;
    switch (screen->orientation()) {
    case Qt::PortraitOrientation:
        return DeviceOrientation::Portrait;
    case Qt::InvertedPortraitOrientation:
        return DeviceOrientation::PortraitUpsideDown;
    case Qt::InvertedLandscapeOrientation:
        return DeviceOrientation::LandscapeRight;
    default:
        return DeviceOrientation::LandscapeLeft;
    }
}

QString Help::md5(const QString& text) { return digest::md5(text); }

std::shared_ptr<platform::ImageView> Help::initWithGifData(const QByteArray& data)
{
    const platform::GifFrames gif = platform::GifDecoder::decode(data);
    // A picture that decodes to fewer than two frames is no animation, and the caller gets null.
    if (gif.frames.size() < 2)
        return nullptr;
    std::vector<platform::Image> images;
    double duration = 0;
    for (qsizetype i = 0; i < gif.frames.size(); ++i) {
        // Each frame is built at the GIF's density in its room; frames that fail to convert are
        // dropped, but their delays still count toward the total.
        const platform::Image frame = platform::Image::fromQImage(gif.frames[i], gif.room.density(), gif.room);
        if (!frame.isNull())
            images.push_back(frame);
        // Delays missing from the list count as 0: three frames with delays {0.1, 0.2} play in 0.3
        // s.
        duration += i < gif.delays.size() ? gif.delays[i] : 0.0;
    }
    // The first kept frame is the still image; if no frame converted, the view gets an empty image
    // and an empty animation list.
    auto view = std::make_shared<platform::ImageView>(images.empty() ? platform::Image() : images.front());
    view->setAnimationImages(images);
    view->setAnimationDuration(duration);
    view->startAnimating();
    return view;
}

void Help::dismissViewController(const std::shared_ptr<platform::ViewController>& child)
{
    if (!child)
        return;
    // The parent is looked up before removal, while the child still names it, and sets its bar
    // button back.
    if (auto* parent = dynamic_cast<NavigationBarConfiguring*>(child->parentViewController()))
        parent->configNavigationBar();
    child->willMoveToParentViewController(nullptr);
    child->removeFromParentViewController();
}
