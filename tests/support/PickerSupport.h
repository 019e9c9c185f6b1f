#pragma once

// For tests of screens that choose a picture: a folder of pictures as the
// visitor's Pictures folder, and a finger choosing one in the library.
#include "platform/CollectionView.h"
#include "platform/ImagePicker.h"
#include "platform/PictureLibrary.h"

#include "TestSupport.h"
#include "ViewTestSupport.h"

namespace testsupport {

// Chooses the picture at `item` of `picker`'s library as a finger would:
// waits for its thumbnail, taps it and, when the editor opens, takes the
// square as the editor first puts it (选取) and waits until the picker has
// handed it over. False when a step never came.
inline bool chooseInPictureLibrary(platform::ImagePickerController& picker, int item, VirtualClock& clock)
{
    platform::ImagePickerTestApi api(picker);
    const auto shown = [&] {
        clock.advance(0);
        return api.library() && api.library()->isListed() && !api.library()->thumbnailAt(item).isNull() &&
               api.grid().cellForItemAtIndexPath(platform::IndexPath::forItem(item, 0));
    };
    if (!waitFor(shown))
        return false;
    tap(*api.grid().cellForItemAtIndexPath(platform::IndexPath::forItem(item, 0)));
    if (!picker.allowsEditing())
        return true;
    if (!waitFor([&] {
            clock.advance(0);
            return api.isEditing();
        }))
        return false;
    tap(api.chooseBt());
    return waitFor([&] {
        clock.advance(0);
        return !api.isBusy();
    });
}

} // namespace testsupport
