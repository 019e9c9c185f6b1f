#include "treasurehunt/TaskButton.h"

#include "service/DataManager.h"
#include "treasurehunt/HuntLook.h"

#include "platform/ImageEffects.h"
#include "platform/LastingPool.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

// The task button, in points and seconds.
struct TaskButtonStyle {
    QString placeholder = huntlook::kPlaceholder.toString();
    QString lock = QStringLiteral("lockIcon.png");
    double blurRadius = 20; // pixels of the picture's bitmap
    double fadeIn = 0.5;
};

const TaskButtonStyle& taskButtonStyle()
{
    static const TaskButtonStyle s;
    return s;
}

// Blurs run on a thread of their own: the global pool's one thread is the
// painting's (platform/Window.cpp), whose fills would wait behind a blur.
QThreadPool& blurPool()
{
    static QThreadPool* const pool = platform::makeLastingPool(QStringLiteral("blur"), 1);
    return *pool;
}

} // namespace

std::shared_ptr<TaskButton> TaskButton::withTaskItem(const GameTaskItemPtr& taskItem)
{
    auto button = std::make_shared<TaskButton>(Passkey{}, taskItem);
    button->initializeUI();
    return button;
}

TaskButton::TaskButton(Passkey, GameTaskItemPtr taskItem)
    : taskItem_(std::move(taskItem))
{}

TaskButton::~TaskButton()
{
    if (request_)
        request_->cancel();
}

void TaskButton::initializeUI()
{
    const TaskButtonStyle& s = taskButtonStyle();
    setBackgroundImage(platform::Image::named(s.placeholder));
    // A completed task shows its picture as it is, not dimmed.
    setAdjustsImageWhenDisabled(false);
    if (!taskItem_->status()) {
        lockImageView_ = std::make_shared<platform::ImageView>(bounds());
        lockImageView_->setImage(platform::Image::named(s.lock));
        lockImageView_->setContentMode(platform::ContentMode::Center);
        addSubview(lockImageView_);
    } else {
        setEnabled(false);
    }

    const std::weak_ptr<TaskButton> weak = std::static_pointer_cast<TaskButton>(sharedView());
    request_ = DataManager::loadPicWithPath(taskItem_->titlePic(), [weak](platform::Image picture, bool ok) {
        auto self = weak.lock();
        if (!self || !ok || picture.isNull())
            return;
        self->pictureArrived(picture);
    });
    request_->setShowHUD(false);
    // A picture that does not come leaves the placeholder, without a word.
    request_->setShowError(false);
    request_->setHudSuperView(sharedView());
    request_->setCache(true);
    request_->startAsynchronous();
}

void TaskButton::pictureArrived(const platform::Image& picture)
{
    if (taskItem_->status()) {
        setBackgroundImage(picture);
        setNeedsLayout();
        return;
    }
    // The plain picture of a task not completed is never shown: it is
    // blurred on a pool thread, which never holds the button (it is let go of
    // on the main thread only). A button gone by the blur's turn (its screen
    // closed, another theme chosen) gets none: the pool's one thread would
    // otherwise blur every picture of every theme tried, and the shown
    // buttons would wait behind them.
    const std::weak_ptr<TaskButton> weak = std::static_pointer_cast<TaskButton>(sharedView());
    blurPool().start([weak, picture] {
        if (weak.expired())
            return;
        const platform::Image blurred = blurImage(picture);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QCoreApplication::closingDown())
            return;
        QMetaObject::invokeMethod(
            app,
            [weak, blurred] {
                if (const auto button = weak.lock())
                    button->addBlurImage(blurred);
            },
            Qt::QueuedConnection);
    });
}

platform::Image TaskButton::blurImage(const platform::Image& picture)
{
    return platform::Image::fromQImage(
        platform::ImageEffects::gaussianBlur(picture.qimage(), taskButtonStyle().blurRadius), picture.scale());
}

void TaskButton::addBlurImage(const platform::Image& blurred)
{
    const TaskButtonStyle& s = taskButtonStyle();
    blurImageView_ = huntlook::blurImageViewFor(bounds());
    blurImageView_->setImage(blurred);
    blurImageView_->setAlpha(0);
    if (lockImageView_)
        insertSubviewBelow(blurImageView_, lockImageView_.get());
    else
        addSubview(blurImageView_);
    blurImage_ = blurred;
    taskItem_->setBlurImage(blurred);
    const std::shared_ptr<platform::ImageView> view = blurImageView_;
    platform::View::animate(s.fadeIn, [view] { view->setAlpha(1); });
}

void TaskButton::layoutSubviews()
{
    platform::Button::layoutSubviews();
    if (lockImageView_)
        lockImageView_->setFrame(bounds());
}

void TaskButton::willMoveToSuperview(platform::View* newSuperview)
{
    platform::Button::willMoveToSuperview(newSuperview);
    if (!newSuperview && request_) {
        request_->cancel();
        request_.reset();
    }
}
