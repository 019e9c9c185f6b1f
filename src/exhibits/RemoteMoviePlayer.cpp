#include "exhibits/RemoteMoviePlayer.h"

#include "app/CustomNavigationController.h"

#include "platform/Font.h"
#include "platform/Label.h"

RemoteMoviePlayer::RemoteMoviePlayer(QString nibName, RemoteVideoItemPtr remoteVideoItem)
    : platform::ViewController(std::move(nibName))
    , remoteVideoItem_(std::move(remoteVideoItem))
{
}

void RemoteMoviePlayer::viewDidLoad()
{
    auto root = view();
    root->setBackgroundColor(Qt::white);
    auto title = std::make_shared<platform::Label>(QRectF(0, 130, 1024, 80));
    title->setText(remoteVideoItem_ ? remoteVideoItem_->title() : QString());
    title->setFont(platform::Font::fontWithName(QStringLiteral("STHeitiSC-Light"), 24));
    title->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(title);
}

void RemoteMoviePlayer::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void RemoteMoviePlayer::configNavigationBar()
{
    CustomNavigationController::installBackButton(*this);
}
