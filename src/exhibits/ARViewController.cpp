#include "exhibits/ARViewController.h"

#include "app/GuideLook.h"
#include "app/WebViewController.h"

#include "platform/Application.h"
#include "platform/Font.h"
#include "service/DataManager.h"

namespace {

struct Label {
    QRectF frame; // in the scroll view
    QString text;
    QColor colour;
};

// The AR panel, in points (the content area's coordinates). Its right column
// ends short of the look-and-study page's study tab, which juts in from the
// right edge at x 934 between y 289 and 369.
struct ARViewControllerStyle {
    QRectF panel{0, 0, 1024, 658};
    QColor background{244, 241, 234};
    QRectF marker{62, 64, 520, 520};
    QColor markerEdge{200, 190, 170};
    QRectF scroll{600, 110, 320, 260};
    Label labels[4] = {
        {{0, 0, 96, 96}, QStringLiteral("扫一扫"), QColor(230, 126, 34)},
        {{118, 22, 200, 52}, QStringLiteral("对准左边的图片"), QColor(120, 150, 80)},
        {{0, 150, 96, 96}, QStringLiteral("动起来"), QColor(52, 152, 219)},
        {{118, 172, 200, 52}, QStringLiteral("看标本活过来"), QColor(120, 150, 80)},
    };
    platform::Font labelFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 20);
    QRectF start{609, 460, 300, 64};
    QString startTitle = QStringLiteral("开始体验");
    QColor startColour = guidelook::kGreen;
    platform::Font startFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 24);
    QString alertTitle = QStringLiteral("提示");
    QString alertMessage = QStringLiteral("您尚未安装Quorvel自然博物馆增强现实应用，是否现在就去安装下载?");
    QString cancel = QStringLiteral("取消");
    QString download = QStringLiteral("下载");
    int downloadIndex = 1;
};

const ARViewControllerStyle& aRViewControllerStyle()
{
    static const ARViewControllerStyle s;
    return s;
}

// The specimens the AR application shows, each at an address of its own.
struct Address {
    const char* name;
    const char* url;
};
constexpr Address kAddresses[] = {
    {"森林之王", "ruravizeroduru://ar1"},         {"东方巨龙", "ruravizeroduru://ar2"},
    {"人类最早的祖先？", "ruravizeroduru://ar3"}, // a full-width question mark
    {"中国第一龙", "ruravizeroduru://ar4"},       {"空中霸主", "ruravizeroduru://ar5"},
    {"百万年前的咆哮", "ruravizeroduru://ar6"},
};

} // namespace

ARViewController::ARViewController(QString nibName, platform::Image arImage, SpecimenItemPtr item)
    : platform::ViewController(std::move(nibName))
    , arImage_(std::move(arImage))
    , item_(std::move(item))
{}

QUrl ARViewController::addressForSpecimenName(const QString& name)
{
    for (const Address& a : kAddresses) {
        if (name == QString::fromUtf8(a.name))
            return QUrl(QString::fromLatin1(a.url));
    }
    return {};
}

void ARViewController::loadView()
{
    // The panel fills the look-and-study page's content area.
    setView(std::make_shared<platform::View>(aRViewControllerStyle().panel));
}

void ARViewController::viewDidLoad()
{
    const ARViewControllerStyle& st = aRViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(st.background);

    arImageView_ = std::make_shared<platform::ImageView>(st.marker);
    arImageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    arImageView_->setBorderColor(st.markerEdge);
    arImageView_->setBorderWidth(1);
    arImageView_->setImage(arImage_);
    root->addSubview(arImageView_);

    sv_ = std::make_shared<platform::ScrollView>(st.scroll);
    root->addSubview(sv_);
    for (size_t i = 0; i < labels_.size(); ++i) {
        auto label = std::make_shared<platform::Label>(st.labels[i].frame);
        label->setText(st.labels[i].text);
        label->setFont(st.labelFont);
        label->setTextColor(Qt::white);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setBackgroundColor(st.labels[i].colour);
        // Square labels become circles, wider ones pills.
        label->setCornerRadius(label->frame().width() / 2);
        label->setClipsToBounds(true);
        sv_->addSubview(label);
        labels_[i] = label;
    }

    startBtn_ = std::make_shared<platform::Button>(st.start);
    startBtn_->setTitle(st.startTitle);
    startBtn_->setTitleColor(Qt::white);
    startBtn_->titleLabel()->setFont(st.startFont);
    startBtn_->setBackgroundColor(st.startColour);
    startBtn_->setCornerRadius(st.start.height() / 2);
    const std::weak_ptr<platform::ViewController> weak = weak_from_this();
    startBtn_->addTarget(weak, platform::ControlEvent::TouchUpInside, [this](platform::Control&) { onStartAR(); });
    root->addSubview(startBtn_);
}

void ARViewController::onStartAR()
{
    const QUrl address = addressForSpecimenName(item_ ? item_->name() : QString());
    auto& application = platform::Application::shared();
    // Listed as installed is not enough: when nothing on the machine takes
    // the address after all, the visitor is offered the download instead.
    if (!address.isEmpty() && application.canOpenURL(address) && application.openURL(address))
        return;
    const ARViewControllerStyle& st = aRViewControllerStyle();
    alert_ = std::make_shared<platform::AlertView>(st.alertTitle, st.alertMessage, nullptr, st.cancel,
                                                   QStringList{st.download});
    alert_->setDelegate(std::weak_ptr<platform::AlertViewDelegate>(sharedAs<ARViewController>()));
    alert_->show();
}

void ARViewController::clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex)
{
    (void)alertView;
    if (buttonIndex != aRViewControllerStyle().downloadIndex)
        return;
    // Only a web page leaves the guide, whatever the setting holds.
    const QUrl page = WebViewController::webURL(DataManager::museumPageForKey(QStringLiteral("ARDownloadPage")));
    if (!page.isEmpty())
        platform::Application::shared().openURL(page);
}
