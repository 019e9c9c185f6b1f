#pragma once

#include "study/BearEatFoodView.h"
#include "study/ExtinctionRouteViewController.h"
#include "study/StudyDetailViewController.h"

#include "exhibits/ExhibitInfoViewController.h"

#include "app/Help.h"
#include "model/InfoItem.h"
#include "model/SpecimenItem.h"
#include "service/DataManager.h"
#include "service/DataQueue.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class MoviePlayer;

// The page of one specimen, pushed by the map's specimen points and the
// collection search's story button. It looks at the specimen through exactly
// one of: the AR panel (the specimen has an AR marker), a built-in learning
// game chosen by the point's title, a column of picture pages, or the film;
// with none of them the look area stays empty. Its study button slides a
// study panel over the look area: a question picture, the answer, then the
// study detail with praise, comments, questions to experts and related
// exhibits.
//
// While shown it answers "SystemManagementLoginNotification" (posted by the
// study detail, its comment list and exhibit panels) by pushing the
// personal screen.
class LookStudyViewController : public platform::ViewController,
                                public NavigationBarConfiguring,
                                public SignInAnsweringHost,
                                public platform::ScrollViewDelegate {
public:
    // Makes this page the one the collection search's story button pushes
    // (ResultViewController::registerStoryPage).
    static void registerAsStoryPage();

    explicit LookStudyViewController(QString nibName = QStringLiteral("LookStudyViewController"));
    ~LookStudyViewController() override;

    // The inputs, set before the page is pushed.
    SpecimenItemPtr item() const { return item_; }
    void setItem(const SpecimenItemPtr& item) { item_ = item; }
    InfoItemPtr infoItem() const { return infoItem_; }
    void setInfoItem(const InfoItemPtr& infoItem) { infoItem_ = infoItem; }

    // ---- what tests and children reach ----
    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::View>& lookView() const { return lookView_; }
    const std::shared_ptr<platform::ScrollView>& lookScrollView() const { return lookScrollView_; }
    const std::shared_ptr<platform::Button>& arrowDownBt() const { return arrowDownBt_; }
    const std::shared_ptr<platform::Button>& arrowUpBt() const { return arrowUpBt_; }
    qint64 currentPage() const { return currentPage_; }
    qint64 maxPage() const { return maxPage_; }
    const std::shared_ptr<platform::View>& movieBackView() const { return movieBackView_; }
    const std::shared_ptr<platform::ScrollView>& bearScrollView() const { return bearScrollView_; }
    const std::shared_ptr<platform::Button>& showStudyBtn() const { return showStudyBtn_; }
    // The game view in the content area (penguin, smash-egg, stone tools).
    const std::shared_ptr<platform::View>& gameView() const { return gameView_; }
    const std::shared_ptr<ExtinctionRouteViewController>& extinctionRouteVC() const { return extinctionRouteVC_; }
    const QList<DataManager::LoadedPicture>& studyImageArray() const { return studyImageArray_; }
    const std::shared_ptr<MoviePlayer>& moviePlayer() const { return moviePlayer_; }
    const DataQueuePtr& queue() const { return queue_; }
    const DataRequestPtr& requestAR() const { return requestAR_; }
    const std::shared_ptr<platform::View>& studyView() const { return studyView_; }
    const std::shared_ptr<platform::View>& studyBackView() const { return studyBackView_; }
    const std::shared_ptr<platform::View>& studyBackView1() const { return studyBackView1_; }
    const std::shared_ptr<platform::Button>& showAnswerBtn() const { return showAnswerBtn_; }
    const std::shared_ptr<platform::Button>& lookBt() const { return lookBt_; }
    const std::shared_ptr<StudyDetailViewController>& studyDetailVC() const { return studyDetailVC_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    void onMenuBt();
    // The sign-in request of a child: the personal screen.
    void onLogin();

    // Actions.
    void showStudy();
    void showLook();
    void clickBtn();
    void onDownBt();
    void onUpBt();
    void showStudyButton();
    void hideStudyButton();

    // platform::ScrollViewDelegate (the picture pages)
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

private:
    void buildViews();
    void buildStudyPanel();
    void chooseLookContent();
    int gameIndex() const;
    void showGame(int game);
    void addGameView(const std::shared_ptr<platform::View>& game, bool swipeOpensStudy);
    void initializeBearPages();
    void moveBearToPage(int page);
    void initializeLookView(const QStringList& paths);
    using PicturesShown = void (LookStudyViewController::*)(const QList<DataManager::LoadedPicture>&);
    void loadPictures(DataQueuePtr& slot, const QStringList& paths, PicturesShown show);
    void showLookPictures(const QList<DataManager::LoadedPicture>& pictures);
    void scrollPicWithPage(qint64 page);
    void changeArrowStateWithPage(qint64 page);
    void pageDidSettle(platform::ScrollView& scrollView);
    void showMoviePlayer();
    void showARWithItem(const SpecimenItemPtr& item);
    void showARPanel(const platform::Image& marker);
    void showStudy1(const QList<DataManager::LoadedPicture>& pictures);
    void showStudyDetailWithContent(const DataManager::LoadedPicture& content);
    void initializeStudyUI();
    void detachStudyDetail();
    void bringStudyToFront();
    std::shared_ptr<platform::GestureRecognizer> leftSwipe();

    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::View> lookView_;
    std::shared_ptr<platform::Button> arrowDownBt_;
    std::shared_ptr<platform::Button> arrowUpBt_;
    qint64 currentPage_ = 0;
    qint64 maxPage_ = 0;
    std::shared_ptr<platform::ScrollView> lookScrollView_;
    std::shared_ptr<platform::View> movieBackView_;
    std::shared_ptr<platform::ScrollView> bearScrollView_;
    std::shared_ptr<platform::Button> showStudyBtn_;
    std::shared_ptr<platform::View> gameView_;
    std::shared_ptr<ExtinctionRouteViewController> extinctionRouteVC_;
    QList<DataManager::LoadedPicture> studyImageArray_;
    SpecimenItemPtr item_;
    InfoItemPtr infoItem_;
    std::shared_ptr<MoviePlayer> moviePlayer_;
    DataQueuePtr queue_;
    DataQueuePtr queueStudy_;
    DataRequestPtr requestAR_;
    std::shared_ptr<platform::View> studyView_;
    std::shared_ptr<platform::View> studyBackView_;
    std::shared_ptr<platform::View> studyBackView1_;
    std::shared_ptr<platform::ScrollView> studyScrollView_;
    std::shared_ptr<platform::Button> showAnswerBtn_;
    std::shared_ptr<platform::Button> lookBt_;
    std::shared_ptr<StudyDetailViewController> studyDetailVC_;
};
