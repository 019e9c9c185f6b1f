#pragma once

#include "model/InfoItem.h"
#include "model/PostItem.h"
#include "service/DataManager.h"

#include "platform/Button.h"
#include "platform/TextView.h"
#include "platform/ViewController.h"

#include <functional>
#include <memory>

// The small form in which a signed-in visitor writes one reply to a forum
// post, or one comment on an exhibit or specimen, and sends it. Its host
// shows it in a 600 x 200 popover (the post detail for replies, the comment
// list for comments) and closes it, normally from onRelpy, which runs once
// the server accepted the text. Sign-in is the host's concern. A text that
// is not accepted stays in the form.
class AddCommentViewController : public platform::ViewController {
public:
    // Reply mode: the request follows the post's channel.
    AddCommentViewController(QString nibName, PostItemPtr postItem);
    // Comment mode.
    AddCommentViewController(QString nibName, InfoItemPtr infoItem);

    PostItemPtr postItem() const { return postItem_; }
    InfoItemPtr infoItem() const { return infoItem_; }
    std::function<void()> onRelpy() const { return onRelpy_; }
    void setOnRelpy(std::function<void()> onRelpy) { onRelpy_ = std::move(onRelpy); }

    std::shared_ptr<platform::TextView> textView() const { return textView_; }
    std::shared_ptr<platform::Button> replyBt() const { return replyBt_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Sends the text (the send button).
    void onReplyBt();

private:
    DataManager::SuccessCallback whenAccepted();
    void sendReply(const QString& text);
    void sendComment(const QString& text);

    PostItemPtr postItem_;
    InfoItemPtr infoItem_;
    std::function<void()> onRelpy_;
    std::shared_ptr<platform::TextView> textView_;
    std::shared_ptr<platform::Button> replyBt_;
};
