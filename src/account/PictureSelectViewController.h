#pragma once

#include "platform/Button.h"
#include "platform/ImagePicker.h"
#include "platform/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

// The portrait source chooser shown in a small popover by the registration
// form and the account editor: the photo library or the camera. It runs the
// picture picker with editing on and hands the edited picture back as it is
// sent (its JPEG, and a picture of the size the portraits show at, which
// the form holds in its place), or nothing when the visitor cancelled.
class PictureSelectViewController : public platform::ViewController, public platform::ImagePickerControllerDelegate {
public:
    // `contentVC` is the screen that opened the chooser; without it no
    // picker starts.
    PictureSelectViewController(QString nibName, const std::shared_ptr<platform::ViewController>& contentVC);

    std::shared_ptr<platform::ViewController> contentVC() const { return contentVC_.lock(); }
    // Called with the edited picture, or with a null picture on cancel.
    std::function<void(platform::PictureToSend)> onComplete() const { return onComplete_; }
    void setOnComplete(std::function<void(platform::PictureToSend)> f) { onComplete_ = std::move(f); }

    std::shared_ptr<platform::Button> localBt() const { return localBt_; }
    std::shared_ptr<platform::Button> cameraBt() const { return cameraBt_; }

    // True when a picker of that source was presented from this chooser;
    // false without a controller or when the source is unavailable.
    bool startMediaBrowserFromViewController(const std::shared_ptr<platform::ViewController>& controller,
                                             platform::ImagePickerSourceType type);

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;

    // platform::ImagePickerControllerDelegate
    void didFinishPickingMediaWithInfo(platform::ImagePickerController& picker,
                                       const platform::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

    void onLocalBt();
    void onCameraBt();

private:
    std::weak_ptr<platform::ViewController> contentVC_;
    std::function<void(platform::PictureToSend)> onComplete_;
    std::shared_ptr<platform::Button> localBt_;
    std::shared_ptr<platform::Button> cameraBt_;
};
