#pragma once

// For tests of screens that choose a picture: a folder of pictures as the
// visitor's Pictures folder, and a finger choosing one in the library.
#include "platform/CollectionView.h"
#include "platform/ImagePicker.h"
#include "platform/PictureLibrary.h"

#include "PictureFixtures.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <QImage>

#include <cmath>

namespace testsupport {

// The side of the largest square the picture library gives: its pixels, at
// four bytes each, fill platform::kPictureByteLimit (5792).
inline int largestLibrarySide() { return int(std::sqrt(double(platform::kPictureByteLimit / 4))); }

// Writes a photograph of `size` to `path` as a JPEG: smooth, as a photo's
// sky (red across, green down: smoothPhotographColour), so that its JPEG
// at full quality is small (2 MB for the largest square the library gives,
// well within what an upload may take).
inline bool writeSmoothPhotograph(const QString& path, const QSize& size)
{
    QImage photo(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = smoothPhotographColour(size, x, y);
    }
    return photo.save(path, "JPEG", 90);
}

// The largest square the picture library gives, written so.
inline bool writeLargestLibraryPicture(const QString& path)
{
    return writeSmoothPhotograph(path, QSize(largestLibrarySide(), largestLibrarySide()));
}

// The same written to `path` as a JPEG at full quality.
inline bool writeGrainyPhotograph(const QString& path, const QSize& size, int grain)
{
    return grainyPhotograph(size, grain).save(path, "JPEG", 100);
}

// Chooses the picture at `item` of `picker`'s library as a finger would:
// waits for its thumbnail, taps it and, when the editor opens, takes the
// square as the editor first puts it (选取) and waits until the picker has
// handed it over. False when a step never came. A picture past what an
// upload may take is made smaller before the picker lets go: the waits'
// ceilings allow for that on a loaded machine.
inline bool chooseInPictureLibrary(platform::ImagePickerController& picker, int item, VirtualClock& clock)
{
    constexpr int kCeilingMs = 120000;
    platform::ImagePickerTestApi api(picker);
    const auto shown = [&] {
        clock.advance(0);
        return api.library() && api.library()->isListed() && !api.library()->thumbnailAt(item).isNull() &&
               api.grid().cellForItemAtIndexPath(platform::IndexPath::forItem(item, 0));
    };
    if (!waitFor(shown, kCeilingMs))
        return false;
    tap(*api.grid().cellForItemAtIndexPath(platform::IndexPath::forItem(item, 0)));
    if (!picker.allowsEditing())
        return true;
    if (!waitFor(
            [&] {
                clock.advance(0);
                return api.isEditing();
            },
            kCeilingMs))
        return false;
    tap(api.chooseBt());
    return waitFor(
        [&] {
            clock.advance(0);
            return !api.isBusy();
        },
        kCeilingMs);
}

} // namespace testsupport
