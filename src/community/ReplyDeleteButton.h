#pragma once

#include "platform/Button.h"
#include "platform/IndexPath.h"

// The delete button of a reply cell in the post detail. It carries the
// position of the reply its cell shows, set every time the cell is filled.
class ReplyDeleteButton : public platform::Button {
public:
    explicit ReplyDeleteButton(const QRectF& frame = {});

    platform::IndexPath indexPath() const { return indexPath_; }
    void setIndexPath(const platform::IndexPath& indexPath) { indexPath_ = indexPath; }

private:
    platform::IndexPath indexPath_;
};
