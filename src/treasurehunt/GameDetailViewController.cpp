/*
 * Builds the popup for one task button. loadView makes a 600 × 400 root view, and viewDidLoad then
 * fills it with a panel holding a white rounded background, the task's prompt, an action button
 * and a close button, with a round icon over them. Each button only forwards to a callback the
 * host sets with setOnStart, setOnLogin or setOnClose, so a callback left unset makes its tap do
 * nothing. The sign-in state is read once, while building, and decides which callback the action
 * button reaches.
 */
#include "treasurehunt/GameDetailViewController.h"

#include "service/DataManager.h"
#include "treasurehunt/HuntLook.h"

#include "platform/Font.h"

namespace {

// The task popup, in points. Its view is centred 117 points below the
// tapped task, so the icon (83 below the view's top) lies over the task;
// the panel's side edges are 100 points inside the view's.
struct GameDetailViewControllerStyle {
    QSizeF popup{600, 400};
    QRectF panel{100, 0, 400, 400};
    QRectF background{0, 83, 400, 290};
    double backgroundCorner = 10;
    QRectF icon{124.5, 7.5, 151, 151};
    double iconBorder = 4;
    QRectF hint{30, 170, 340, 112};
    platform::Font hintFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QColor hintColour = QColor::fromRgbF(0.3, 0.3, 0.3);
    QRectF startBt{120, 300, 160, 44};
    platform::Font startFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QString start = QStringLiteral("开始寻宝");
    QString signIn = QStringLiteral("请先登入");
    QRectF closeBt{358, 93, 32, 32};
    QString closePicture = QStringLiteral("huntCloseBt.png");
};

// Built on the first call and shared after it; C++ makes the initialisation of a local static run
// once, even across threads.
const GameDetailViewControllerStyle& gameDetailViewControllerStyle()
{
    static const GameDetailViewControllerStyle s;
    return s;
}

} // namespace

GameDetailViewController::GameDetailViewController(QString nibName, std::shared_ptr<TaskButton> taskButton)
    : platform::ViewController(std::move(nibName))
    , taskButton_(std::move(taskButton))
{}

void GameDetailViewController::loadView()
{
    // The root view is exactly the popup's size, so the host can place the popup by setting its
    // centre.
    setView(std::make_shared<platform::View>(QRectF(QPointF(), gameDetailViewControllerStyle().popup)));
}

void GameDetailViewController::viewDidLoad()
{
    buildPanel();
    // buildIcon adds to contentView_, so it must run after buildPanel; being added last also puts
    // the icon above the background, hint and buttons.
    buildIcon();
}

void GameDetailViewController::buildPanel()
{
    const GameDetailViewControllerStyle& s = gameDetailViewControllerStyle();
    contentView_ = std::make_shared<platform::View>(s.panel);
    view()->addSubview(contentView_);

    bgView_ = std::make_shared<platform::View>(s.background);
    bgView_->setBackgroundColor(Qt::white);
    bgView_->setCornerRadius(s.backgroundCorner);
    contentView_->addSubview(bgView_);

    detailTextView_ = std::make_shared<platform::Label>(s.hint);
    detailTextView_->setFont(s.hintFont);
    detailTextView_->setTextColor(s.hintColour);
    detailTextView_->setTextAlignment(platform::TextAlignment::Center);
    detailTextView_->setNumberOfLines(0);
    // Without a task button the hint stays empty; with one, taskItem() is used without a null
    // check.
    detailTextView_->setText(taskButton_ ? taskButton_->taskItem()->prompt() : QString());
    contentView_->addSubview(detailTextView_);

    startBt_ = std::make_shared<platform::Button>(s.startBt);
    // Decided once: a visitor who signs in elsewhere meanwhile still gets the
    // sign-in button.
    const UserPtr user = DataManager::getUser();
    // A missing user and a user whose sid is nil both count as not signed in.
    if (user && !user->sid.isNil()) {
        huntlook::makeAccentButton(*startBt_, s.startFont, s.start);
        startBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                            [this](platform::Control&) { onStartBt(); });
    } else {
        huntlook::makeAccentButton(*startBt_, s.startFont, s.signIn);
        startBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                            [this](platform::Control&) { login(); });
    }
    contentView_->addSubview(startBt_);

    closeBt_ = std::make_shared<platform::Button>(s.closeBt);
    closeBt_->setImage(platform::Image::named(s.closePicture));
    closeBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                        [this](platform::Control&) { onCloseBt(); });
    contentView_->addSubview(closeBt_);
}

void GameDetailViewController::buildIcon()
{
    const GameDetailViewControllerStyle& s = gameDetailViewControllerStyle();
    iconImageView_ = std::make_shared<platform::ImageView>(s.icon);
    // Half of the 151-point width, 75.5, turns the clipped square into a circle.
    iconImageView_->setCornerRadius(s.icon.width() / 2);
    iconImageView_->setBorderWidth(s.iconBorder);
    iconImageView_->setBorderColor(huntlook::kAccent);
    iconImageView_->setClipsToBounds(true);
    iconImageView_->setBackgroundColor(Qt::transparent);
    // The placeholder is always set; the blurred picture is only laid over it when there is one.
    iconImageView_->setImage(platform::Image::named(huntlook::kPlaceholder.toString()));
    contentView_->addSubview(iconImageView_);

    // A null task button or a null blur image leaves blurImageView_ null, so blurImageView() can
    // return null.
    if (taskButton_ && !taskButton_->blurImage().isNull()) {
        blurImageView_ = huntlook::blurImageViewFor(iconImageView_->bounds());
        blurImageView_->setImage(taskButton_->blurImage());
        iconImageView_->addSubview(blurImageView_);
    }
}

void GameDetailViewController::onStartBt()
{
    // The user is fetched again at tap time, so it can differ from the one checked while building.
    if (onStart_)
        onStart_(taskButton_, DataManager::getUser());
}

void GameDetailViewController::login()
{
    if (onLogin_)
        onLogin_();
}

void GameDetailViewController::onCloseBt()
{
    if (onClose_)
        onClose_();
}
