#pragma once

#include "booking/ZuDatepickerDateView.h"
#include "platform/CollectionView.h"

#include <memory>

// A cell of the date strip, holding one day view 90 points wide.
class DateViewCell : public platform::CollectionViewCell {
public:
    static QString reuseIdentifier() { return QStringLiteral("Cell"); }

    explicit DateViewCell(const QRectF& frame = {});

    std::shared_ptr<ZuDatepickerDateView> dateView() const { return dateView_; }

private:
    void initializeUI();

    std::shared_ptr<ZuDatepickerDateView> dateView_;
};
