#pragma once

// For tests of screens that show downloaded pictures: whether the pictures
// they asked for have come, so that a snapshot shows them rather than what
// the screen shows meanwhile.
#include "app/RemoteImageLoader.h"
#include "platform/Clock.h"

#include "TestSupport.h"

#include <QCoreApplication>

#include <algorithm>

namespace testsupport {

// True once every picture load of the screens has handed its picture (or its
// failure) to its view: a load leaves the loader's queue only then, after its
// picture has been decoded. A cancelled load stays queued until a later pass
// but hands nothing over. Views waiting for layout are laid out first (the
// clock does not move): rows that come into view ask for their pictures
// then, and what they asked for a turn of the loop later (the route rows)
// is asked for before the queue is looked at. Ask it once the screen has its
// rows: before, the queue is empty too.
inline bool remotePicturesDelivered()
{
    platform::Clock::shared().advance(0);
    QCoreApplication::processEvents();
    const auto& queue = RemoteImageLoader::sharedLoader()->connections();
    return std::all_of(queue.begin(), queue.end(), [](const auto& load) { return load->isCancelled(); });
}

// Waits for the pictures as above (the clock stands still meanwhile: the
// loads time out on it), then lets their fade-in end on the clock; false
// when some never came.
inline bool waitForRemotePictures()
{
    const bool delivered = waitFor(remotePicturesDelivered);
    platform::Clock::shared().advance(0.5); // the fade takes 0.4 s
    return delivered;
}

} // namespace testsupport
