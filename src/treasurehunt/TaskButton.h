#pragma once

#include "model/GameTaskItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/ImageView.h"

#include <memory>

// One task of a treasure-hunt theme as a round button showing the task's
// picture. A task not yet completed shows its picture only blurred, under a
// lock, and opens the task popup when tapped; a completed task shows its
// picture plainly and is disabled. The treasure-hunt screen makes one per
// task (withTaskItem), then frames it, makes it round and gives it its action.
class TaskButton : public platform::Button {
    struct Passkey {};

public:
    // Makes the button and starts loading the task's picture.
    static std::shared_ptr<TaskButton> withTaskItem(const GameTaskItemPtr& taskItem);
    TaskButton(Passkey, GameTaskItemPtr taskItem);
    ~TaskButton() override;

    const GameTaskItemPtr& taskItem() const { return taskItem_; }
    // The blurred task picture, once made.
    const platform::Image& blurImage() const { return blurImage_; }
    // The lock, for tasks not completed only.
    const std::shared_ptr<platform::ImageView>& lockImageView() const { return lockImageView_; }
    // The view that shows the blurred picture, once it arrived.
    const std::shared_ptr<platform::ImageView>& blurImageView() const { return blurImageView_; }
    const DataRequestPtr& request() const { return request_; }

    // The Gaussian blur of the locked task pictures. Pure: runs off the main
    // thread.
    static platform::Image blurImage(const platform::Image& picture);
    // Shows the blurred picture under the lock, fading in.
    void addBlurImage(const platform::Image& blurred);

    // platform::View
    void layoutSubviews() override;
    void willMoveToSuperview(platform::View* newSuperview) override;

private:
    void initializeUI();
    void pictureArrived(const platform::Image& picture);

    GameTaskItemPtr taskItem_;
    platform::Image blurImage_;
    std::shared_ptr<platform::ImageView> lockImageView_;
    std::shared_ptr<platform::ImageView> blurImageView_;
    DataRequestPtr request_;
};
