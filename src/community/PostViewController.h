#pragma once

#include "model/InterestGroupItem.h"
#include "model/User.h"

#include "platform/AlertView.h"
#include "platform/Button.h"
#include "platform/ImagePicker.h"
#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

class ThumbButton;

// The form in which a visitor writes a new forum post: an optional title,
// the text, up to 4 photos and, for a question to the experts, the points
// offered for an answer. Always the content of a 754 x 332 popover that the
// opening screen owns: the community home (group, activity-party, expert and
// snapshot posts), the map's question and camera buttons, the exhibit panel
// and the study detail (questions). It checks the input, sends the post
// through its channel's operation (photos first) and, once the server took
// it, calls onSubmit; the host closes the popover. Without onSubmit nothing
// is sent.
class PostViewController : public platform::ViewController,
                           public platform::ImagePickerControllerDelegate,
                           public platform::AlertViewDelegate,
                           public platform::TextViewDelegate,
                           public platform::TextFieldDelegate {
public:
    // A post of a channel: 1 interest group (subCatalog is the group),
    // 2 activity party, 3 question to the experts, 4 snapshot.
    PostViewController(QString nibName, int postType, InterestGroupItemPtr subCatalog);
    // A snapshot from a camera picture, which becomes the first photo; the
    // host sets the post type (4) right after. The picture is made as
    // pictureMaking says.
    PostViewController(QString nibName, const platform::PictureToSend& image);

    static constexpr int kMaxPhotos = 4;
    static constexpr double kThumbSpacing = 141;
    static constexpr double kThumbSide = 110;

    int postType() const { return postType_; }
    void setPostType(int postType) { postType_ = postType; }
    InterestGroupItemPtr subCatalog() const { return subCatalog_; }
    platform::PictureToSend image() const { return image_; }
    qint64 picCount() const { return picCount_; }
    std::function<void()> onSubmit() const { return onSubmit_; }
    void setOnSubmit(std::function<void()> onSubmit) { onSubmit_ = std::move(onSubmit); }
    std::function<void()> onClose() const { return onClose_; }
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::View> titleBg() const { return titleBg_; }
    std::shared_ptr<platform::TextField> titleTextField() const { return titleTextField_; }
    std::shared_ptr<platform::TextView> detailTextView() const { return detailTextView_; }
    std::shared_ptr<platform::Button> photoAlbumBt() const { return photoAlbumBt_; }
    std::shared_ptr<platform::Button> cameraBt() const { return cameraBt_; }
    std::shared_ptr<platform::Button> submitBt() const { return submitBt_; }
    std::shared_ptr<platform::Button> closeBt() const { return closeBt_; }
    std::shared_ptr<platform::ScrollView> thumbSV() const { return thumbSV_; }
    std::shared_ptr<platform::View> expertView() const { return expertView_; }
    std::shared_ptr<platform::TextField> scoreTextField() const { return scoreTextField_; }
    // The photos of the post, in strip order.
    const std::vector<std::shared_ptr<ThumbButton>>& thumbs() const { return thumbs_; }
    std::shared_ptr<platform::AlertView> deleteAlert() const { return deleteAlert_; }

    // The title a post without one gets from its text: up to 10 UTF-16
    // units, then "..." when the text is longer; a character of two units
    // is never cut in half.
    static QString titleFromText(const QString& text);
    // The message of the last failing check, or a null text.
    static QString checkInput(const QString& text, const UserPtr& user, const QString& points);

    // platform::ViewController
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Actions.
    void onAddPicBt();
    void onCameraBt();
    void onThumbBt(const std::shared_ptr<ThumbButton>& thumb);
    void onSubmitBt();
    void onCloseBt();

    void initializeUI();
    bool startMediaBrowserFromViewController(platform::ViewController* controller,
                                             platform::ImagePickerSourceType type);
    // How a photo is made as it is chosen: its JPEG to upload, and a
    // thumbnail of the strip's size, which the composer holds in its place.
    static platform::PictureToSend::Making pictureMaking();
    void addThumbBtWithIndex(qint64 index, const platform::PictureToSend& image);
    void deleteThumb();
    void hideKeyBoard();

    // platform::ImagePickerControllerDelegate
    void didFinishPickingMediaWithInfo(platform::ImagePickerController& picker,
                                       const platform::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    // platform::AlertViewDelegate
    void clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex) override;
    // platform::TextViewDelegate
    bool shouldChangeTextInRange(platform::TextView& textView, platform::TextRange range,
                                 const QString& replacement) override;
    // platform::TextFieldDelegate
    bool textFieldShouldReturn(platform::TextField& textField) override;
    bool shouldChangeCharactersInRange(platform::TextField& textField, platform::TextRange range,
                                       const QString& replacement) override;

private:
    void buildViews();
    std::shared_ptr<platform::Button> makeButton(const QRectF& frame, const QString& image,
                                                 std::function<void(PostViewController&)> action);

    int postType_ = 0;
    InterestGroupItemPtr subCatalog_;
    platform::PictureToSend image_;
    qint64 picCount_ = 0;
    std::function<void()> onSubmit_;
    std::function<void()> onClose_;
    std::weak_ptr<ThumbButton> deleteThumbBt_;
    std::vector<std::shared_ptr<ThumbButton>> thumbs_;
    std::shared_ptr<platform::AlertView> deleteAlert_;

    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::View> titleBg_;
    std::shared_ptr<platform::TextField> titleTextField_;
    std::shared_ptr<platform::TextView> detailTextView_;
    std::shared_ptr<platform::Button> photoAlbumBt_;
    std::shared_ptr<platform::Button> cameraBt_;
    std::shared_ptr<platform::Button> submitBt_;
    std::shared_ptr<platform::Button> closeBt_;
    std::shared_ptr<platform::ScrollView> thumbSV_;
    std::shared_ptr<platform::View> expertView_;
    std::shared_ptr<platform::TextField> scoreTextField_;
};
