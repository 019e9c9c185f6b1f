#pragma once

#include "platform/Control.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

// One answer option of a quiz page: a pill with its letter's picture and
// the answer's text. Shown as the right answer, a green picture takes the
// letter's place. A tap reports the option's letter; while a finger is down
// the pill turns grey.
class OptionView : public platform::Control {
public:
    // Index 0 to 3 for the letters A to D.
    OptionView(const QRectF& frame, qint64 index);

    qint64 index() const { return index_; }
    // "A" to "D"; empty for any other index.
    QString letter() const;
    void setDidSelect(std::function<void(OptionView&, QString letter)> f) { didSelect_ = std::move(f); }

    void changeToRight();
    void changeToInitial();
    bool isRight() const { return right_; }

    const std::shared_ptr<platform::ImageView>& leftImageView() const { return leftImageView_; }
    const std::shared_ptr<platform::ImageView>& rightImageView() const { return rightImageView_; }
    const std::shared_ptr<platform::Label>& textLabel() const { return textLabel_; }

    // The grey while a finger is down, and back to what it was when it lifts.
    void touchesBegan(const platform::TouchList& touches) override;
    void touchesEnded(const platform::TouchList& touches) override;
    void touchesCancelled(const platform::TouchList& touches) override;

private:
    void restoreColour();

    qint64 index_ = 0;
    bool right_ = false;
    bool pressed_ = false;
    QColor lastColour_;
    std::function<void(OptionView&, QString)> didSelect_;
    std::shared_ptr<platform::ImageView> leftImageView_;
    std::shared_ptr<platform::ImageView> rightImageView_;
    std::shared_ptr<platform::Label> textLabel_;
};
