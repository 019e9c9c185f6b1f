#pragma once

#include "platform/Control.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h" // EdgeInsets

#include <map>
#include <memory>

namespace platform {

// A push button: a title, a picture and a background picture for each state
// (normal, highlighted, selected, disabled, or a combination), a title label
// and an image view that show the values of the current state, and the
// target/action of Control. A state without a value of its own shows the
// normal state's value (a selected button without a selected title shows the
// normal title). While touched it is highlighted; a picture without a
// highlighted version is then drawn darkened.
class Button : public Control {
public:
    explicit Button(const QRectF& frame = {});
    ~Button() override;

    void setTitle(const QString& title, ControlStates state = ControlState::Normal);
    QString titleForState(ControlStates state) const;
    void setTitleColor(const QColor& color, ControlStates state = ControlState::Normal);
    QColor titleColorForState(ControlStates state) const;
    void setImage(const Image& image, ControlStates state = ControlState::Normal);
    Image imageForState(ControlStates state) const;
    void setBackgroundImage(const Image& image, ControlStates state = ControlState::Normal);
    Image backgroundImageForState(ControlStates state) const;

    // The values of the current state.
    QString currentTitle() const { return titleForState(state()); }
    QColor currentTitleColor() const { return titleColorForState(state()); }
    Image currentImage() const { return imageForState(state()); }
    Image currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The label and image view that show the current title and picture; set
    // their font, alignment or content mode here, but set the text, colour and
    // picture per state on the button.
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts);

    // Where the picture and the title go: side by side (picture first),
    // centred as a group in the bounds less the content insets, each then
    // moved by its own insets.
    QRectF imageRectForContentRect(const QRectF& contentRect) const;
    QRectF titleRectForContentRect(const QRectF& contentRect) const;
    QRectF contentRectForBounds(const QRectF& bounds) const;

    // The content (picture, title and content insets), or the background
    // picture's size when that is larger.
    QSizeF sizeThatFits(const QSizeF& size) const override;
    void layoutSubviews() override;
    void draw(QPainter& painter, const QRectF& rect) override;

protected:
    void stateDidChange() override;

private:
    template <typename T> static T lookup(const std::map<unsigned, T>& values, ControlStates state);
    void updateContent();
    QSizeF titleSize() const;
    bool dimsForState() const;

    std::map<unsigned, QString> titles_;
    std::map<unsigned, QColor> titleColors_;
    std::map<unsigned, Image> images_;
    std::map<unsigned, Image> backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
};

} // namespace platform
