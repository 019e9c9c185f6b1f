#pragma once

#include "platform/View.h"

#include <functional>

// The root view of a forum screen whose host decides its size (an embedding
// panel, a navigation area): it has its screen lay its views out again
// whenever its size changes.
class ScreenRootView : public platform::View {
public:
    ScreenRootView(const QRectF& frame, std::function<void()> layout)
        : platform::View(frame)
        , layout_(std::move(layout))
    {
    }

    void layoutSubviews() override
    {
        if (layout_)
            layout_();
    }

private:
    std::function<void()> layout_;
};
