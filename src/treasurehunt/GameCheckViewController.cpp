/*
 * Builds the find-check panel in viewDidLoad, in three steps: the panel, the thumbnail request and
 * the share bar. The panel then changes with the server's answer. onCheckedBt sends a check. On a
 * find, taskSuccess fades the icon, title band and button, slides the share bar up and calls
 * checkSuccess_. On a miss, taskFail fades the icon and band and rewires bt_ to onContinue, which
 * calls checkFail_. Both requests are cancelled and cleared in viewDidDisappear, and request
 * callbacks reach the panel only through a weak pointer.
 */
#include "treasurehunt/GameCheckViewController.h"

#include "service/DataManager.h"
#include "treasurehunt/HuntLook.h"

#include "platform/Font.h"
#include "platform/ImageEffects.h"

namespace {

// The find-check panel, in points and seconds: the popover's 566 x 386.
struct GameCheckViewControllerStyle {
    QSizeF panel{566, 386};
    double corner = 10;
    double border = 2;
    // Black at 5% opacity, so the border barely shows.
    QColor borderColour = QColor::fromRgbF(0, 0, 0, 0.05);

    QRectF titleBg{0, 0, 566, 60};
    // Inset 20 on each side of the full-width band: 20 + 526 + 20 = 566.
    QRectF title{20, 0, 526, 60};
    platform::Font titleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 24);
    QColor titleColour = QColor::fromRgbF(0.25, 0.25, 0.25);
    // %1 takes the info item's title, or nothing when there is no item.
    QString found = QStringLiteral("发现了：%1");

    // A 151-point square; with a corner radius of half its width (75.5) it draws as a circle.
    QRectF icon{40, 88, 151, 151};
    double iconBorder = 4;
    double blurRadius = 10; // pixels of the picture's bitmap

    // Right of the icon, from x = 216 to x = 536.
    QRectF text{216, 80, 320, 168};
    platform::Font textFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 20);
    QColor textColour = QColor::fromRgbF(0.3, 0.3, 0.3);
    // %1 takes the task's score.
    QString success = QStringLiteral("恭喜您，任务完成！\r\n您获得%1个社区积分。");
    QString miss = QStringLiteral("抱歉，您没有找到正确的展品\r\n请再接再厉。");

    // Centred: (566 − 160) / 2 = 203.
    QRectF bt{203, 290, 160, 48};
    platform::Font btFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 20);
    QString check = QStringLiteral("就是它！");
    QString goOn = QStringLiteral("继续任务");

    // Runs from y = 270 to the panel's bottom edge at 386, over the area of bt_.
    QRectF shareBar{0, 270, 566, 116};
    // The two share buttons sit 108 from each edge with a 50-point gap: 108 + 150 + 50 + 150 + 108
    // = 566.
    QRectF shareBt{108, 36, 150, 44};
    QString sharePicture = QStringLiteral("huntShareBt.png");
    QString share = QStringLiteral("分享");
    QRectF weixinBt{308, 36, 150, 44};
    QString weixinPicture = QStringLiteral("huntShareCloseBt.png");
    QString backToMap = QStringLiteral("返回地图");
    platform::Font shareFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    // %1 takes the task's prompt.
    QString shareText = QStringLiteral("我刚刚在Quorvel自然博物馆，找到了%1");

    double fade = 0.25;
};

const GameCheckViewControllerStyle& gameCheckViewControllerStyle()
{
    static const GameCheckViewControllerStyle s;
    return s;
}

// A button with a named background picture, a white title and the share font.
std::shared_ptr<platform::Button> pictureButton(const QRectF& frame, const QString& picture, const QString& title)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setBackgroundImage(platform::Image::named(picture));
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->titleLabel()->setFont(gameCheckViewControllerStyle().shareFont);
    return button;
}

} // namespace

// Only stores the items; the views are built in viewDidLoad.
GameCheckViewController::GameCheckViewController(QString nibName, InfoItemPtr infoItem, GameTaskItemPtr gameTaskItem)
    : platform::ViewController(std::move(nibName))
    , infoItem_(std::move(infoItem))
    , gameTaskItem_(std::move(gameTaskItem))
{}

void GameCheckViewController::loadView()
{
    setView(std::make_shared<platform::View>(QRectF(QPointF(), gameCheckViewControllerStyle().panel)));
}

void GameCheckViewController::viewDidLoad()
{
    // Order matters: loadThumb uses iconImageView_ and blurImageView_, and buildShareBar adds to
    // contentView_, all created by buildPanel.
    buildPanel();
    loadThumb();
    buildShareBar();
}

void GameCheckViewController::buildPanel()
{
    const GameCheckViewControllerStyle& s = gameCheckViewControllerStyle();
    // Fills the root and clips, which rounds the corners and hides the share bar while it sits
    // below the panel.
    contentView_ = std::make_shared<platform::View>(view()->bounds());
    contentView_->setBackgroundColor(Qt::white);
    contentView_->setCornerRadius(s.corner);
    contentView_->setBorderWidth(s.border);
    contentView_->setBorderColor(s.borderColour);
    contentView_->setClipsToBounds(true);
    view()->addSubview(contentView_);

    titleBg_ = std::make_shared<platform::View>(s.titleBg);
    titleBg_->setBackgroundColor(huntlook::kAccent);
    contentView_->addSubview(titleBg_);
    titleLabel_ = std::make_shared<platform::Label>(s.title);
    titleLabel_->setFont(s.titleFont);
    titleLabel_->setTextColor(s.titleColour);
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    titleLabel_->setText(s.found.arg(infoItem_ ? infoItem_->title() : QString()));
    contentView_->addSubview(titleLabel_);

    detailTextView_ = std::make_shared<platform::Label>(s.text);
    detailTextView_->setFont(s.textFont);
    detailTextView_->setTextColor(s.textColour);
    detailTextView_->setNumberOfLines(0);
    detailTextView_->setText(gameTaskItem_ ? gameTaskItem_->prompt() : QString());
    contentView_->addSubview(detailTextView_);

    iconImageView_ = std::make_shared<platform::ImageView>(s.icon);
    iconImageView_->setCornerRadius(s.icon.width() / 2);
    iconImageView_->setClipsToBounds(true);
    iconImageView_->setBorderWidth(s.iconBorder);
    iconImageView_->setBorderColor(Qt::white);
    // The placeholder shows until a blurred picture fades in over it.
    iconImageView_->setImage(platform::Image::named(huntlook::kPlaceholder.toString()));
    contentView_->addSubview(iconImageView_);
    // Placed inside the icon so it shares the circular clip; it stays invisible until a picture
    // arrives.
    blurImageView_ = huntlook::blurImageViewFor(iconImageView_->bounds());
    blurImageView_->setAlpha(0);
    iconImageView_->addSubview(blurImageView_);

    bt_ = std::make_shared<platform::Button>(s.bt);
    huntlook::makeAccentButton(*bt_, s.btFont, s.check);
    bt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                   [this](platform::Control&) { onCheckedBt(); });
    contentView_->addSubview(bt_);
}

void GameCheckViewController::loadThumb()
{
    // Without a task there is no request, and the placeholder stays.
    if (!gameTaskItem_)
        return;
    const std::weak_ptr<GameCheckViewController> weak = sharedAs<GameCheckViewController>();
    requestThumb_ = DataManager::loadPicWithPath(gameTaskItem_->titlePic(), [weak](platform::Image picture, bool ok) {
        auto panel = weak.lock();
        // A failed load or an empty picture leaves the placeholder with the blur view invisible.
        if (!panel || !ok || picture.isNull())
            return;
        const GameCheckViewControllerStyle& s = gameCheckViewControllerStyle();
        // Blurs the bitmap and keeps the picture's scale, so the view draws it at the same point
        // size.
        panel->blurImageView_->setImage(platform::Image::fromQImage(
            platform::ImageEffects::gaussianBlur(picture.qimage(), s.blurRadius), picture.scale()));
        const std::shared_ptr<platform::ImageView> blurred = panel->blurImageView_;
        platform::View::animate(s.fade, [blurred] { blurred->setAlpha(1); });
    });
    requestThumb_->setShowHUD(false);
    requestThumb_->setHudSuperView(iconImageView_);
    requestThumb_->setCache(true);
    requestThumb_->startAsynchronous();
}

void GameCheckViewController::buildShareBar()
{
    const GameCheckViewControllerStyle& s = gameCheckViewControllerStyle();
    // The bar begins shifted down by the root's height (386), wholly below the clipped panel.
    shareBar_ = std::make_shared<platform::View>(s.shareBar);
    // Out of sight below the panel until a find.
    shareBar_->setTransform(QTransform::fromTranslate(0, view()->bounds().height()));
    contentView_->addSubview(shareBar_);

    shareBt_ = pictureButton(s.shareBt, s.sharePicture, s.share);
    shareBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside, [this](platform::Control& sender) {
        // Passes the tapped button itself on to shareWithTitle.
        onShareBt(std::static_pointer_cast<platform::Button>(sender.sharedView()));
    });
    shareBar_->addSubview(shareBt_);

    // weixinBt_ carries the back-to-map title and leads to onContinue through onWeixinBt.
    weixinBt_ = pictureButton(s.weixinBt, s.weixinPicture, s.backToMap);
    weixinBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                         [this](platform::Control&) { onWeixinBt(); });
    shareBar_->addSubview(weixinBt_);
}

void GameCheckViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // Handles both request members through pointers, so each is cancelled and left null.
    for (DataRequestPtr* request : {&request_, &requestThumb_}) {
        if (*request) {
            (*request)->cancel();
            request->reset();
        }
    }
}

void GameCheckViewController::onCheckedBt()
{
    // A check needs both the task and the tapped item.
    if (!gameTaskItem_ || !infoItem_)
        return;
    // Cancels an earlier check so only the latest reply acts on the panel.
    if (request_)
        request_->cancel();
    const std::weak_ptr<GameCheckViewController> weak = sharedAs<GameCheckViewController>();
    request_ = DataManager::loadCheckWithGameTask(gameTaskItem_, DataManager::getUser(), infoItem_,
                                                  [weak](bool found, bool ok) {
                                                      auto panel = weak.lock();
                                                      // A request that failed (its message is shown) leaves the panel
                                                      // ready to check again: only the server's answer is a miss.
                                                      if (!panel || !ok)
                                                          return;
                                                      if (found)
                                                          panel->taskSuccess();
                                                      else
                                                          panel->taskFail();
                                                  });
    // The request's HUD is shown over this panel.
    request_->setHudSuperView(view());
    request_->startAsynchronous();
}

void GameCheckViewController::taskSuccess()
{
    const GameCheckViewControllerStyle& s = gameCheckViewControllerStyle();
    // Local copies are captured so the animation closure does not go through `this`.
    const auto icon = iconImageView_;
    const auto titleBg = titleBg_;
    const auto bt = bt_;
    const auto shareBar = shareBar_;
    platform::View::animate(s.fade, [icon, titleBg, bt, shareBar] {
        icon->setAlpha(0);
        titleBg->setAlpha(0);
        bt->setAlpha(0);
        // The identity transform brings the bar up from 386 points below to its frame at y = 270,
        // where it covers the faded button.
        shareBar->setTransform(QTransform());
    });
    // A score of 20 fills %1 with 20.
    detailTextView_->setText(s.success.arg(gameTaskItem_->score().longLongValue()));
    // Called only if the map set it.
    if (checkSuccess_)
        checkSuccess_();
}

void GameCheckViewController::taskFail()
{
    const GameCheckViewControllerStyle& s = gameCheckViewControllerStyle();
    const auto icon = iconImageView_;
    const auto titleBg = titleBg_;
    // Unlike a find, the button stays visible on a miss.
    platform::View::animate(s.fade, [icon, titleBg] {
        icon->setAlpha(0);
        titleBg->setAlpha(0);
    });
    detailTextView_->setText(s.miss);
    // From now on the button closes the panel; it never checks again.
    bt_->setTitle(s.goOn);
    // Clearing the old target first means a tap only continues and does not check again.
    bt_->removeTargets(platform::ControlEvent::TouchUpInside);
    bt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                   [this](platform::Control&) { onContinue(); });
}

void GameCheckViewController::onShareBt(const std::shared_ptr<platform::Button>& button)
{
    if (!gameTaskItem_)
        return;
    // Shares the task's title, the text with its prompt, and the path of its picture.
    DataManager::shareWithTitle(gameTaskItem_->title(),
                                gameCheckViewControllerStyle().shareText.arg(gameTaskItem_->prompt()),
                                gameTaskItem_->titlePic(), button);
}

// Has the same effect as continuing.
void GameCheckViewController::onWeixinBt() { onContinue(); }

void GameCheckViewController::onContinue()
{
    // Does nothing if the map set no callback.
    if (checkFail_)
        checkFail_();
}
