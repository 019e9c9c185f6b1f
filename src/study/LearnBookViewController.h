#pragma once

#include "app/Help.h"
#include "model/LearnBookItem.h"
#include "service/DataRequest.h"

#include "platform/Carousel.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <memory>

// The screen on which the visitor chooses a study sheet: a wheel of sheet
// cards, the centre card largest, those to the sides farther round the wheel,
// smaller and fainter. The side menu pushes it. The sheets are asked for each
// time it is shown, so scores earned in the quiz show on coming back. A tap
// on a card opens the sheet's question map for a signed-in visitor and the
// personal screen (where one signs in) for anybody else.
class LearnBookViewController : public platform::ViewController,
                                public NavigationBarConfiguring,
                                public platform::CarouselDataSource,
                                public platform::CarouselDelegate {
public:
    explicit LearnBookViewController(QString nibName = QStringLiteral("LearnBookViewController"));
    ~LearnBookViewController() override;

    const std::shared_ptr<platform::Carousel>& carousel() const { return carousel_; }
    const QList<LearnBookItemPtr>& datas() const { return datas_; }
    DataRequestPtr request() const { return request_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

    // platform::CarouselDataSource
    int numberOfItemsInCarousel(platform::Carousel& carousel) override;
    std::shared_ptr<platform::View> viewForItemAtIndex(platform::Carousel& carousel, int index,
                                                       std::shared_ptr<platform::View> reusingView) override;
    // platform::CarouselDelegate
    QMatrix4x4 itemTransformForOffset(platform::Carousel& carousel, double offset, const QMatrix4x4& base) override;
    double valueForOption(platform::Carousel& carousel, platform::CarouselOption option, double value) override;
    void carouselWillBeginDragging(platform::Carousel& carousel) override;
    void carouselWillBeginScrollingAnimation(platform::Carousel& carousel) override;
    void carouselDidEndScrollingAnimation(platform::Carousel& carousel) override;

    // The answer to the sheet list.
    void learnBookItemsLoaded(const QList<LearnBookItemPtr>& sheets, bool ok);

private:
    void loadLearnBookItems();
    void showQuestion(const LearnBookItemPtr& sheet);
    void stopShine();

    std::shared_ptr<platform::Carousel> carousel_;
    QList<LearnBookItemPtr> datas_;
    DataRequestPtr request_;
};
