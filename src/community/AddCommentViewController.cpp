/*
 * Builds the reply-or-comment form and sends its text. viewDidLoad lays out a fixed 600 x 200
 * panel with a text view and a send button titled by the mode, and viewDidAppear hands the text
 * view the keyboard; both need viewDidLoad to have made the parts first. onReplyBt checks the
 * text, then either picks the reply request that matches the post's channel or wraps the text in a
 * new item for the info item. Both paths share whenAccepted. The button action and the request
 * callback hold the controller only weakly, so a controller released while a request is pending is
 * skipped.
 */
#include "community/AddCommentViewController.h"

#include "app/GuideLook.h"
#include "app/PublicMethod.h"
#include "service/DataManager.h"

namespace {

// The writer, in points: it fills a 600 x 200 popover.
struct AddCommentViewControllerStyle {
    QSizeF size{600, 200};
    QColor background{255, 255, 255};
    QColor border{190, 190, 190};
    double cornerRadius = 8;
    QRectF textView{20, 20, 560, 112};
    QColor textBackground{248, 248, 248};
    QColor textBorder{200, 200, 200};
    QRectF replyBt{460, 144, 120, 40};
    QColor replyBack = guidelook::kBrand;
    platform::Font textFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    platform::Font buttonFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 18);
    QString comment = QStringLiteral("评论");
    QString reply = QStringLiteral("回复");
    QString emptyText = QStringLiteral("请输入您的回复");
    double emptyTextDuration = 1.5;
};

const AddCommentViewControllerStyle& addCommentViewControllerStyle()
{
    static const AddCommentViewControllerStyle s;
    return s;
}

using ReplyOperation = DataRequestPtr (*)(const PostItemPtr&, const UserPtr&, DataManager::SuccessCallback);

// The server's reply request for a post of a channel; none for channels that
// take no replies here.
ReplyOperation replyOperation(const PostItem& post)
{
    // A post of a take-photo channel is routed by its source type: a complaint source takes the
    // complaint request, a take-photo source the take-photo request, and any other source gets
    // none, just like an unlisted channel.
    switch (post.postType()) {
    case PostItem::InterestGroupChannel:
        return &DataManager::replyInterestWithPost;
    case PostItem::ActivityPartyChannel:
        return &DataManager::replyActivityWithPost;
    case PostItem::ExpertChannel:
        return &DataManager::replyExpertWithPost;
    case PostItem::TakePhotoChannel:
        if (post.postSourceType() == PostItem::ComplainChannel)
            return &DataManager::replyComplainWithPost;
        if (post.postSourceType() == PostItem::TakePhotoChannel)
            return &DataManager::replyTakephotoWithPost;
        return nullptr;
    case PostItem::ComplainChannel:
        return &DataManager::replyComplainWithPost;
    default:
        return nullptr;
    }
}

} // namespace

AddCommentViewController::AddCommentViewController(QString nibName, PostItemPtr postItem)
    : platform::ViewController(std::move(nibName))
    , postItem_(std::move(postItem))
{}

AddCommentViewController::AddCommentViewController(QString nibName, InfoItemPtr infoItem)
    : platform::ViewController(std::move(nibName))
    , infoItem_(std::move(infoItem))
{}

void AddCommentViewController::viewDidLoad()
{
    const AddCommentViewControllerStyle& s = addCommentViewControllerStyle();
    auto root = view();
    root->setFrame(QRectF(QPointF(0, 0), s.size));
    root->setBackgroundColor(s.background);
    // The panel stands out from the list it covers.
    root->setCornerRadius(s.cornerRadius);
    root->setBorderWidth(1);
    root->setBorderColor(s.border);
    root->setShadowColor(Qt::black);
    root->setShadowOpacity(0.25);
    root->setShadowRadius(6);
    root->setShadowOffset(QPointF(0, 3));

    textView_ = std::make_shared<platform::TextView>(s.textView);
    textView_->setFont(s.textFont);
    textView_->setBackgroundColor(s.textBackground);
    textView_->setBorderWidth(1);
    textView_->setBorderColor(s.textBorder);
    textView_->setCornerRadius(6);
    root->addSubview(textView_);

    replyBt_ = std::make_shared<platform::Button>(s.replyBt);
    // A non-null info item means comment mode, which sets the title to "评论"; otherwise the title
    // is "回复".
    replyBt_->setTitle(infoItem_ ? s.comment : s.reply);
    replyBt_->setTitleColor(Qt::white);
    replyBt_->titleLabel()->setFont(s.buttonFont);
    replyBt_->setBackgroundColor(s.replyBack);
    replyBt_->setCornerRadius(6);
    // The controller owns the button and the button owns this action, so capturing the controller
    // strongly would form a cycle. sharedAs needs the controller to be held by a shared_ptr.
    const std::weak_ptr<AddCommentViewController> weak = sharedAs<AddCommentViewController>();
    replyBt_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->onReplyBt();
    });
    root->addSubview(replyBt_);
}

void AddCommentViewController::viewDidAppear(bool animated)
{
    (void)animated;
    // The keyboard comes up as the popover opens (a text view takes it only
    // once it is on a window).
    textView_->becomeFirstResponder();
}

void AddCommentViewController::onReplyBt()
{
    const QString text = textView_->text();
    // Only an exactly empty text is refused. It gets a 1.5-second hint and keeps the keyboard.
    // Text made only of spaces or newlines is still sent.
    if (text.isEmpty()) {
        PublicMethod::HUDOnlyLabelForView(view(), addCommentViewControllerStyle().emptyText,
                                          addCommentViewControllerStyle().emptyTextDuration);
        return;
    }
    // The keyboard goes away before the request is sent, even if the server later refuses the
    // text, which then stays in the form.
    textView_->resignFirstResponder();
    // Each constructor sets only one of the two items, and the post is checked first. With neither
    // item set, nothing is sent.
    if (postItem_)
        sendReply(text);
    else if (infoItem_)
        sendComment(text);
}

DataManager::SuccessCallback AddCommentViewController::whenAccepted()
{
    const std::weak_ptr<AddCommentViewController> weak = sharedAs<AddCommentViewController>();
    // Only a text the server took (code 1) closes the form: a refused one
    // stays with its text.
    return [weak](bool accepted, bool ok) {
        auto self = weak.lock();
        // Both flags must be true and a handler must be set. A host that set no onRelpy gets no
        // signal at all.
        if (self && ok && accepted && self->onRelpy_)
            self->onRelpy_();
    };
}

void AddCommentViewController::sendReply(const QString& text)
{
    // The text is written onto the shared post item itself before the request is chosen, so any
    // other holder of that post sees it, even when no request follows.
    postItem_->setReplyContent(text);
    const ReplyOperation operation = replyOperation(*postItem_);
    // A channel without a reply request ends here with nothing sent and no message.
    if (!operation)
        return;
    operation(postItem_, DataManager::getUser(), whenAccepted())->startAsynchronous();
}

void AddCommentViewController::sendComment(const QString& text)
{
    // A fresh item that carries only the text. The info item tells the request what the comment is
    // on.
    auto comment = std::make_shared<PostItem>();
    comment->setReplyContent(text);
    DataManager::postCommentWithInfoItem(infoItem_, DataManager::getUser(), comment, whenAccepted())
        ->startAsynchronous();
}
