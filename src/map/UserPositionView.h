#pragma once

#include "model/LocateItem.h"

#include "platform/ImageView.h"
#include "platform/View.h"

#include <memory>

// The visitor's marker on the map: a picture over a grey ring that pulses
// behind it. The map moves it to every fix and keeps the latest fix in
// `locateItem`; the route screen reads the visitor's floor and point there.
class UserPositionView : public platform::View {
public:
    static constexpr double kSide = 78;
    // The key of the ring's pulse.
    static const QString kRingAnimationKey;

    UserPositionView();

    // Starts the ring's pulse unless it runs already.
    void showRing();

    const LocateItemPtr& locateItem() const { return locateItem_; }
    void setLocateItem(LocateItemPtr item) { locateItem_ = std::move(item); }

    const std::shared_ptr<platform::View>& ring() const { return ring_; }
    const std::shared_ptr<platform::ImageView>& picture() const { return picture_; }

private:
    std::shared_ptr<platform::View> ring_;
    std::shared_ptr<platform::ImageView> picture_;
    LocateItemPtr locateItem_;
};

using UserPositionViewPtr = std::shared_ptr<UserPositionView>;
