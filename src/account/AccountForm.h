#pragma once

#include "app/QVTextField.h"

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/TextField.h"
#include "platform/View.h"

#include <QRectF>
#include <QString>

#include <memory>

// What the sign-in, registration, recovery, password and account forms have
// in common: the labelled field row, the two button looks, the short message
// over a form and the circular portrait.
namespace accountform {

// A white rounded box with a grey title at its left and the field after it.
struct Row {
    std::shared_ptr<platform::View> view;
    std::shared_ptr<QVTextField> field;
};
Row makeRow(const QRectF& frame, const QString& title, const QString& placeholder, bool secure = false);

// A filled accent button (the form's main action) or an outlined one.
std::shared_ptr<platform::Button> makeButton(const QRectF& frame, const QString& title, bool primary);

// A text-only message in the middle of `view`, moved `yOffset` points down
// (up when negative), gone after `seconds`.
void showMessage(const std::shared_ptr<platform::View>& view, const QString& text, double seconds, double yOffset = 0);

// The forms' face.
platform::Font font(double points);

// A form's grey title, centred in `frame`.
std::shared_ptr<platform::Label> makeTitle(const QRectF& frame, const QString& text, double points);

} // namespace accountform

// A visitor's portrait: a circular button whose picture fills it, cut to
// the circle whatever its size.
class PortraitButton : public platform::Button {
public:
    explicit PortraitButton(const QRectF& frame);

    void layoutSubviews() override;
};
