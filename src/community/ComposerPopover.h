#pragma once

#include "community/PostViewController.h"

#include "platform/ImagePicker.h"
#include "platform/PopoverController.h"
#include "platform/View.h"
#include "platform/ViewController.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

// How a screen opens the post composer: in a new arrowless popover of the
// composer's size, hung from a band of the screen's own view, any arrow
// direction. Once the server took the post the visitor is thanked on the
// window that was key when the composer opened and the popover closes
// (animated); the composer's close button closes it too. The screen keeps
// the returned popover as its own; the composer's blocks hold it weakly, so
// nothing keeps the popover alive but the screen and its showing.
struct ComposerPopover {
    QSizeF contentSize;
    // In the coordinates of the view it is presented from.
    QRectF anchor;
    bool animated = false;
    QString thanks;
    double thanksDuration = 0;
    // The community home thanks with the guide's passing message (its
    // smaller line, on the window key at the submit) where the other
    // screens put a label over the window.
    bool thanksAsMessage = false;

    std::shared_ptr<platform::PopoverController> present(const std::shared_ptr<PostViewController>& composer,
                                                         platform::View* from) const;
};

// What a camera button that posts the picture does (the map's, the community
// home's snapshot catalog): the picker from the screen, then, once a picture
// is taken, a composer holding it as its first photo, titled and typed as the
// screen says, which `show` opens; a cancel only closes the picker. The
// screen keeps it; the picker holds it weakly.
class SnapshotComposer final : public platform::ImagePickerControllerDelegate,
                               public std::enable_shared_from_this<SnapshotComposer> {
public:
    using Show = std::function<void(const std::shared_ptr<PostViewController>&)>;
    SnapshotComposer(QString title, int postType, Show show);

    // False, and nothing shown, when there is no presenter or no such source.
    bool start(platform::ViewController* presenter, platform::ImagePickerSourceType type);

    // platform::ImagePickerControllerDelegate
    void didFinishPickingMediaWithInfo(platform::ImagePickerController& picker,
                                       const platform::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

private:
    QString title_;
    int postType_ = 0;
    Show show_;
    std::weak_ptr<platform::ViewController> presenter_;
};
