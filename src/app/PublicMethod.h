#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace platform {
class View;
}

// Class operations shared by the screens (no instances): the short message
// and waiting overlays, keyboard dismissal and view pictures.
class PublicMethod {
public:
    PublicMethod() = delete;

    // How long a short message stays before it fades out.
    static constexpr double kMessageDuration = 2.0;

    // Replaces whatever overlay the view shows with a text-only message that
    // fades out by itself after two seconds (or `seconds`).
    static void HUDOnlyLabelForView(const std::shared_ptr<platform::View>& view, const QString& message,
                                    double seconds = kMessageDuration);
    // A waiting spinner, labelled when the message is not empty; nothing when
    // the view already shows an overlay.
    static void HUDForView(const std::shared_ptr<platform::View>& view, const QString& message);
    static void HUDHideForView(const std::shared_ptr<platform::View>& view, bool animated);
    // Makes every text field and text view under the view give up the keyboard.
    static void resignKeyBoardInView(const std::shared_ptr<platform::View>& view);
    // A picture of the view's bounds at the screen's scale, transparent where
    // the view draws nothing.
    static QImage getImageForView(const std::shared_ptr<platform::View>& view);

    // Points to pixels: the scale the pictures are made at.
    static constexpr double kScreenScale = 2.0;
};
