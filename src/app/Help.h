#pragma once

#include "platform/TextLayout.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>

namespace platform {
class ImageView;
class View;
class ViewController;
} // namespace platform

// A screen that sets up the top bar's button when it is about to appear.
// Parents of panels implement it so that closing a panel gives the bar its
// button back.
class NavigationBarConfiguring {
public:
    virtual ~NavigationBarConfiguring() = default;
    virtual void configNavigationBar() = 0;
};

// Class operations shared by the screens (no instances).
class Help {
public:
    Help() = delete;

    // How the device is held.
    enum class DeviceOrientation {
        Unknown,
        Portrait,
        PortraitUpsideDown,
        LandscapeLeft,
        LandscapeRight,
        FaceUp,
        FaceDown
    };

    // Text attributes of the floor mark in the top bar (large) and on the
    // floor buttons (small): a light and an ultra-light face in the museum's
    // rust colour.
    static platform::TextAttributes navSubTitleAttribute1();
    static platform::TextAttributes navSubTitleAttribute2();
    static platform::TextAttributes floorTitleAttribute1();
    static platform::TextAttributes floorTitleAttribute2();

    // The view's bounds size as the device is held: (width, height) upright,
    // swapped in every other orientation.
    static QSizeF viewSize(const platform::View* view);
    static QSizeF viewSize(const platform::View* view, DeviceOrientation orientation);
    // The orientation of the primary screen (landscape when there is none).
    static DeviceOrientation deviceOrientation();

    // The MD5 digest of the text's UTF-8 bytes as 32 lower-case hex digits;
    // passwords travel to the server in this form.
    static QString md5(const QString& text);

    // An image view playing the animated picture in `data`, already animating
    // for the sum of the frames' delays; null for data that is no picture or
    // has fewer than two frames.
    static std::shared_ptr<platform::ImageView> initWithGifData(const QByteArray& data);

    // Detaches a child panel from its parent. The panel removes its own view
    // when told it moves to no parent (so it can animate out first).
    static void dismissViewController(const std::shared_ptr<platform::ViewController>& child);
};
