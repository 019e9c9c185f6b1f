/*
 * Composes a new forum post in a 754 x 332 popover, with a title, a body, photos shown as
 * thumbnails in a scroll view, and a points field for the expert channel. Each thumbnail's tag is
 * its slot index, kept in step with `picCount_` and `thumbs_` when photos are added and deleted. A
 * thumbnail is deleted after a confirming alert. `onSubmitBt` checks the input, builds a
 * `PostItem`, sends it through the data manager call of `postType_`'s channel, and calls
 * `onSubmit_` only when the server accepted it. Return in any input sends, and the close button
 * calls `onClose_`.
 */
#include "community/PostViewController.h"

#include "community/ThumbButton.h"
#include "model/PostItem.h"
#include "service/DataManager.h"

#include "app/PublicMethod.h"

#include <QRegularExpression>

namespace {

// The composer, in points: it fills a 754 x 332 popover.
struct PostViewControllerStyle {
    QSizeF size{754, 332};
    QColor background{245, 245, 245};
    QColor field{255, 255, 255};
    QColor headingColour{60, 60, 60};
    QColor text{40, 40, 40};
    QColor scoreBorder{83, 196, 239};
    platform::Font headingFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 20);
    platform::Font fieldFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QRectF heading{60, 8, 634, 32};
    QRectF closeBt{706, 6, 40, 40};
    QRectF titleBg{20, 48, 714, 40};
    QRectF titleField{32, 48, 690, 40};
    QRectF detail{20, 96, 714, 110};
    platform::EdgeInsets detailInset{8, 8, 8, 70};
    QRectF submitBt{668, 124, 56, 56};
    QRectF thumbs{20, 214, 540, 110};
    // A photo's thumbnail is kept at this many pixels a point, sharp on a
    // screen larger than the window, in place of the photo.
    double thumbScale = 2;
    QRectF photoAlbumBt{572, 220, 48, 48};
    QRectF cameraBt{572, 272, 48, 48};
    QRectF expertView{632, 214, 102, 110};
    QRectF scoreIcon{27, 10, 48, 48};
    QRectF scoreField{6, 66, 90, 36};
    double cornerRadius = 10;
    double scoreCornerRadius = 2;
    double scoreBorderWidth = 1;
    QString titlePlaceholder = QStringLiteral("标题");
    QString closeImage = QStringLiteral("post_close.png");
    QString submitImage = QStringLiteral("post_send.png");
    QString albumImage = QStringLiteral("post_album.png");
    QString cameraImage = QStringLiteral("post_camera.png");
    QString scoreImage = QStringLiteral("post_score.png");

    QString noText = QStringLiteral("请输入正文");
    QString signIn = QStringLiteral("请先登入");
    QString noPoints = QStringLiteral("没有足够的积分");
    QString deleteQuestion = QStringLiteral("要删除这张照片吗?");
    QString cancel = QStringLiteral("取消");
    QString remove = QStringLiteral("删除");
    int titleLength = 10;
    QString titleEnd = QStringLiteral("...");
    double slide = 0.25;
};

const PostViewControllerStyle& postViewControllerStyle()
{
    static const PostViewControllerStyle s;
    return s;
}

QRectF thumbFrame(qint64 index)
{
    // The slot `index` lies `kThumbSpacing` points per index along the scroll view: slot 2 starts
    // at twice the spacing.
    return QRectF(PostViewController::kThumbSpacing * double(index), 0, PostViewController::kThumbSide,
                  PostViewController::kThumbSide);
}

} // namespace

PostViewController::PostViewController(QString nibName, int postType, InterestGroupItemPtr subCatalog)
    : platform::ViewController(std::move(nibName))
    , postType_(postType)
    , subCatalog_(std::move(subCatalog))
{}

PostViewController::PostViewController(QString nibName, const platform::PictureToSend& image)
    : platform::ViewController(std::move(nibName))
    , image_(image)
{}

// ---- building ----

void PostViewController::viewDidLoad()
{
    buildViews();
    initializeUI();
}

std::shared_ptr<platform::Button> PostViewController::makeButton(const QRectF& frame, const QString& image,
                                                                 std::function<void(PostViewController&)> action)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setImage(platform::Image::named(image));
    // The button's closure holds the controller weakly. A strong hold would let the controller's
    // own view keep the controller alive.
    const std::weak_ptr<PostViewController> weak = sharedAs<PostViewController>();
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak, action](platform::Control&) {
        if (auto self = weak.lock())
            action(*self);
    });
    view()->addSubview(button);
    return button;
}

void PostViewController::buildViews()
{
    const PostViewControllerStyle& s = postViewControllerStyle();
    auto root = view();
    root->setFrame(QRectF(QPointF(0, 0), s.size));
    root->setBackgroundColor(s.background);
    auto self = sharedAs<PostViewController>();

    titleLabel_ = std::make_shared<platform::Label>(s.heading);
    titleLabel_->setFont(s.headingFont);
    titleLabel_->setTextColor(s.headingColour);
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(titleLabel_);

    titleBg_ = std::make_shared<platform::View>(s.titleBg);
    titleBg_->setBackgroundColor(s.field);
    root->addSubview(titleBg_);
    titleTextField_ = std::make_shared<platform::TextField>(s.titleField);
    titleTextField_->setFont(s.fieldFont);
    titleTextField_->setTextColor(s.text);
    titleTextField_->setPlaceholder(s.titlePlaceholder);
    // Return sends the post from every input of the composer.
    titleTextField_->setReturnKeyType(platform::ReturnKeyType::Send);
    // The composer is the delegate of the title, body and points inputs. It handles the send key
    // and filters what may be typed in the points field.
    titleTextField_->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
    root->addSubview(titleTextField_);

    detailTextView_ = std::make_shared<platform::TextView>(s.detail);
    detailTextView_->setFont(s.fieldFont);
    detailTextView_->setTextColor(s.text);
    detailTextView_->setReturnKeyType(platform::ReturnKeyType::Send);
    detailTextView_->setBackgroundColor(s.field);
    detailTextView_->setDelegate(std::weak_ptr<platform::TextViewDelegate>(self));
    root->addSubview(detailTextView_);

    thumbSV_ = std::make_shared<platform::ScrollView>(s.thumbs);
    root->addSubview(thumbSV_);

    expertView_ = std::make_shared<platform::View>(s.expertView);
    auto scoreIcon = std::make_shared<platform::ImageView>(platform::Image::named(s.scoreImage));
    scoreIcon->setFrame(s.scoreIcon);
    expertView_->addSubview(scoreIcon);
    scoreTextField_ = std::make_shared<platform::TextField>(s.scoreField);
    scoreTextField_->setFont(s.fieldFont);
    scoreTextField_->setTextColor(s.text);
    scoreTextField_->setBackgroundColor(s.field);
    scoreTextField_->setTextAlignment(platform::TextAlignment::Center);
    scoreTextField_->setKeyboardType(platform::KeyboardType::NumberPad);
    scoreTextField_->setReturnKeyType(platform::ReturnKeyType::Send);
    scoreTextField_->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(self));
    expertView_->addSubview(scoreTextField_);
    root->addSubview(expertView_);

    closeBt_ = makeButton(s.closeBt, s.closeImage, [](PostViewController& c) { c.onCloseBt(); });
    submitBt_ = makeButton(s.submitBt, s.submitImage, [](PostViewController& c) { c.onSubmitBt(); });
    photoAlbumBt_ = makeButton(s.photoAlbumBt, s.albumImage, [](PostViewController& c) { c.onAddPicBt(); });
    cameraBt_ = makeButton(s.cameraBt, s.cameraImage, [](PostViewController& c) { c.onCameraBt(); });
}

void PostViewController::initializeUI()
{
    const PostViewControllerStyle& s = postViewControllerStyle();
    titleBg_->setCornerRadius(s.cornerRadius);
    detailTextView_->setCornerRadius(s.cornerRadius);
    detailTextView_->setTextContainerInset(s.detailInset);
    titleLabel_->setText(title());
    // Only the expert channel shows the points view. On every other channel it stays hidden at
    // alpha 0.
    if (postType_ == PostItem::ExpertChannel) {
        expertView_->setAlpha(1);
        scoreTextField_->setCornerRadius(s.scoreCornerRadius);
        scoreTextField_->setBorderWidth(s.scoreBorderWidth);
        scoreTextField_->setBorderColor(s.scoreBorder);
    } else {
        expertView_->setAlpha(0);
    }
    // A composer opened with a photo hides the album button and places that photo at slot 0.
    // `addThumbBtWithIndex` runs while `picCount_` is still 0, so the photo's tag is also 0.
    if (!image_.isNull()) {
        photoAlbumBt_->setAlpha(0);
        addThumbBtWithIndex(0, image_);
        picCount_ = 1;
    }
}

void PostViewController::viewDidAppear(bool animated)
{
    (void)animated;
    titleTextField_->becomeFirstResponder();
}

// ---- photos ----

void PostViewController::onAddPicBt()
{
    startMediaBrowserFromViewController(this, platform::ImagePickerSourceType::PhotoLibrary);
}

void PostViewController::onCameraBt()
{
    startMediaBrowserFromViewController(this, platform::ImagePickerSourceType::Camera);
}

bool PostViewController::startMediaBrowserFromViewController(platform::ViewController* controller,
                                                             platform::ImagePickerSourceType type)
{
    // Refuses once `picCount_` reaches `kMaxPhotos`, so no picker opens.
    if (picCount_ > kMaxPhotos - 1)
        return false;
    return platform::ImagePickerController::presentFrom(
        controller, type, std::weak_ptr<platform::ImagePickerControllerDelegate>(sharedAs<PostViewController>()),
        pictureMaking());
}

void PostViewController::didFinishPickingMediaWithInfo(platform::ImagePickerController& picker,
                                                       const platform::ImagePickerInfo& info)
{
    (void)picker;
    // Gives the keyboard back to the title field as the picker closes.
    titleTextField_->becomeFirstResponder();
    const platform::PictureToSend picture = info.toSend;
    const std::weak_ptr<PostViewController> weak = sharedAs<PostViewController>();
    // The photo is added only after the picker has closed. A null picture, or a composer already
    // gone, adds nothing.
    dismissViewController(true, [weak, picture] {
        auto self = weak.lock();
        if (!self || picture.isNull())
            return;
        // The tag the new thumbnail gets is `picCount_` before the increment, the same as its
        // slot.
        self->addThumbBtWithIndex(self->picCount_, picture);
        ++self->picCount_;
    });
}

void PostViewController::imagePickerControllerDidCancel(platform::ImagePickerController& picker)
{
    (void)picker;
    dismissViewController(true);
}

platform::PictureToSend::Making PostViewController::pictureMaking()
{
    // The upload is made at `thumbScale` times the thumbnail side in pixels: a 100-point side
    // gives 200 x 200.
    const double side = kThumbSide * postViewControllerStyle().thumbScale;
    return DataManager::uploadMaking(QSize(int(side), int(side)));
}

void PostViewController::addThumbBtWithIndex(qint64 index, const platform::PictureToSend& image)
{
    auto thumb = std::make_shared<ThumbButton>(thumbFrame(index));
    thumb->setTag(int(picCount_));
    thumb->setImage(image.shown);
    // Shows the whole photo inside the square, without cropping.
    thumb->imageView()->setContentMode(platform::ContentMode::ScaleAspectFit);
    thumb->setThumb(image);
    const std::weak_ptr<PostViewController> weak = sharedAs<PostViewController>();
    const std::weak_ptr<ThumbButton> weakThumb = thumb;
    thumb->addTarget(platform::ControlEvent::TouchUpInside, [weak, weakThumb](platform::Control&) {
        auto self = weak.lock();
        auto button = weakThumb.lock();
        if (self && button)
            self->onThumbBt(button);
    });
    thumbSV_->addSubview(thumb);
    thumbs_.push_back(thumb);
}

void PostViewController::onThumbBt(const std::shared_ptr<ThumbButton>& thumb)
{
    // Held weakly, so a thumbnail already removed is simply not found when the alert answers.
    deleteThumbBt_ = thumb;
    const PostViewControllerStyle& s = postViewControllerStyle();
    deleteAlert_ =
        std::make_shared<platform::AlertView>(QString(), s.deleteQuestion, nullptr, s.cancel, QStringList{s.remove});
    deleteAlert_->setDelegate(std::weak_ptr<platform::AlertViewDelegate>(sharedAs<PostViewController>()));
    deleteAlert_->show();
}

void PostViewController::clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex)
{
    (void)alertView;
    // Button 0 is cancel. Index 1 is the one other button, the remove button.
    if (buttonIndex == 1)
        deleteThumb();
}

void PostViewController::deleteThumb()
{
    auto removed = deleteThumbBt_.lock();
    if (!removed)
        return;
    deleteThumbBt_.reset();
    const int tag = removed->tag();
    --picCount_;
    // The photo leaves the post at once; its thumbnail only fades.
    std::erase(thumbs_, removed);
    // Tag −1 keeps the fading thumbnail out of the slide below and out of any later tag
    // comparison.
    removed->setTag(-1);
    platform::View::animate(postViewControllerStyle().slide, [&] {
        // Every thumbnail after the removed one moves one slot left. Deleting tag 1 of three moves
        // tag 2 to slot 1.
        for (const auto& v : thumbSV_->subviews()) {
            if (v->tag() > tag) {
                v->setTag(v->tag() - 1);
                v->setFrame(thumbFrame(v->tag()));
            }
        }
    });
    // The thumbnail leaves the scroll view only once its fade has finished.
    platform::View::animate(
        postViewControllerStyle().slide, [&] { removed->setAlpha(0); },
        [removed](bool) { removed->removeFromSuperview(); });
}

// ---- sending ----

QString PostViewController::titleFromText(const QString& text)
{
    const int limit = postViewControllerStyle().titleLength;
    // Text within `titleLength` (10 characters) is the title as it is. Longer text is cut and ends
    // in `titleEnd`.
    if (text.size() <= limit)
        return text;
    int cut = limit;
    // If the cut would split a surrogate pair, the cut moves back one unit. With an emoji at units
    // 9–10, the title keeps 9 units plus "...".
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + postViewControllerStyle().titleEnd;
}

QString PostViewController::checkInput(const QString& text, const UserPtr& user, const QString& points)
{
    const PostViewControllerStyle& s = postViewControllerStyle();
    // Every failing check replaces the message of the one before.
    QString message;
    if (text.isEmpty())
        message = s.noText;
    // Signed in means there is a user whose id is not nil.
    const bool signedIn = user && !user->sid.isNil();
    if (!signedIn)
        message = s.signIn;
    // Without a user the available points count as 0, so asking for any positive number of points
    // fails.
    const qint64 score = user ? user->score.longLongValue() : 0;
    if (score < model::Value(points).longLongValue())
        message = s.noPoints;
    return message;
}

void PostViewController::onSubmitBt()
{
    const QString text = detailTextView_->text();
    const UserPtr user = DataManager::getUser();
    const QString message = checkInput(text, user, scoreTextField_->text());
    // `checkInput` returns a null string when every check passed. Any message is shown as a HUD
    // over the body, and nothing is sent.
    if (!message.isNull()) {
        PublicMethod::HUDOnlyLabelForView(detailTextView_, message);
        return;
    }
    auto post = std::make_shared<PostItem>();
    const QString title = titleTextField_->text();
    // An empty title falls back to the first characters of the body.
    post->setTitle(title.isEmpty() ? titleFromText(text) : title);
    post->setContent(text);
    post->setUser(user);
    // The points are read as a number and stored as a value of that number, not of the typed text.
    post->setScore(model::Value(model::Value(scoreTextField_->text()).longLongValue()));
    QList<platform::PictureToSend> images;
    for (const auto& thumb : thumbs_)
        images.append(thumb->thumb());
    post->setImages(images);
    // Without an `onSubmit_` handler, the post is built but never sent.
    if (!onSubmit_)
        return;
    hideKeyBoard();

    const std::weak_ptr<PostViewController> weak = sharedAs<PostViewController>();
    // The composer stays open with its input unless the server took the post.
    const DataManager::SuccessCallback done = [weak](bool accepted, bool ok) {
        auto self = weak.lock();
        // `onSubmit_` runs only if the composer still exists and the server both answered and
        // accepted the post.
        if (self && accepted && ok && self->onSubmit_)
            self->onSubmit_();
    };
    DataQueuePtr batch;
    switch (postType_) {
    case PostItem::TakePhotoChannel:
        batch = DataManager::postTakePhoto(post, done);
        break;
    case PostItem::ActivityPartyChannel:
        batch = DataManager::postActivityWithPost(post, user, done);
        break;
    case PostItem::ExpertChannel:
        batch = DataManager::postExpertWithPost(post, user, done);
        break;
    case PostItem::InterestGroupChannel:
        // A group post carries its group's id. Without a group, it carries an empty value.
        post->setTypeId(subCatalog_ ? subCatalog_->sid() : model::Value());
        batch = DataManager::postInterestWithPost(post, user, done);
        break;
    // A channel without a case here sends nothing, and `onSubmit_` is never called.
    default:
        break;
    }
    // Only a batch that was built is started.
    if (batch)
        batch->go();
}

void PostViewController::hideKeyBoard()
{
    // All three inputs give up the keyboard, whichever of them holds it.
    titleTextField_->resignFirstResponder();
    scoreTextField_->resignFirstResponder();
    detailTextView_->resignFirstResponder();
}

void PostViewController::onCloseBt()
{
    if (onClose_)
        onClose_();
}

// ---- typing ----

bool PostViewController::shouldChangeTextInRange(platform::TextView& textView, platform::TextRange range,
                                                 const QString& replacement)
{
    (void)textView;
    (void)range;
    // Return in the body sends the post. Returning false keeps the newline out of the text.
    if (replacement == QLatin1String("\n")) {
        onSubmitBt();
        return false;
    }
    return true;
}

bool PostViewController::textFieldShouldReturn(platform::TextField& textField)
{
    (void)textField;
    onSubmitBt();
    return true;
}

bool PostViewController::shouldChangeCharactersInRange(platform::TextField& textField, platform::TextRange range,
                                                       const QString& replacement)
{
    (void)range;
    // Only the points field is filtered. The title accepts anything.
    if (&textField != scoreTextField_.get())
        return true;
    // Points are digits only: a paste with anything else is refused whole.
    static const QRegularExpression nonDigit(QStringLiteral("\\D"));
    // A replacement with no non-digit passes. A deletion, whose replacement is empty, is therefore
    // always allowed.
    return !nonDigit.match(replacement).hasMatch();
}
