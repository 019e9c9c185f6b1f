#pragma once

#include "community/PostViewController.h"

#include "platform/PopoverController.h"
#include "platform/View.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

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

    std::shared_ptr<platform::PopoverController> present(const std::shared_ptr<PostViewController>& composer,
                                                         platform::View* from) const;
};
