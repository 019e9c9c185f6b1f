#pragma once

#include "platform/Label.h"
#include "platform/View.h"

#include <QString>

#include <memory>

// One centred message where a list has nothing to show.
class EmptyDataView : public platform::View {
public:
    EmptyDataView(const QRectF& frame, const QString& text);

    QString text() const { return label_->text(); }
    void setText(const QString& text) { label_->setText(text); }
    std::shared_ptr<platform::Label> label() const { return label_; }

private:
    std::shared_ptr<platform::Label> label_;
};
