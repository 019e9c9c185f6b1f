#pragma once

#include "platform/View.h"

#include <functional>
#include <memory>

// The root view of a forum screen whose host decides its size (an embedding
// panel, a navigation area): it has its screen lay its views out again
// whenever its size changes.
class ScreenRootView : public platform::View {
public:
    ScreenRootView(const QRectF& frame, std::function<void()> layout)
        : platform::View(frame)
        , layout_(std::move(layout))
    {}

    // The 1024 x 768 root of `screen`, which lays it out with `layout`
    // while the screen exists.
    template <class Screen>
    static std::shared_ptr<ScreenRootView> laidOutBy(const std::weak_ptr<Screen>& screen, void (Screen::*layout)())
    {
        return std::make_shared<ScreenRootView>(QRectF(0, 0, 1024, 768), [screen, layout] {
            if (auto self = screen.lock())
                (self.get()->*layout)();
        });
    }

    void layoutSubviews() override
    {
        if (layout_)
            layout_();
    }

private:
    std::function<void()> layout_;
};
