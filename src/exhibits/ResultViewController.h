#pragma once

#include "exhibits/ExhibitButton.h"
#include "exhibits/InfoButton.h"

#include "model/ExhibitItem.h"
#include "model/InfoItem.h"
#include "model/SpecimenItem.h"
#include "service/DataRequest.h"

#include "platform/ImageView.h"
#include "platform/ViewController.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// The animated result of the collection search: the exhibit as a circular
// picture in the middle, a white circle around it and up to four action
// buttons popping out on it one after the other (locate on the map, the
// specimen's story, the exhibit panel, the related exhibits). The related
// exhibits fly out onto a ring; choosing one (or the exhibit in the middle)
// makes it the centre and brings the buttons back for it. The exhibit at the
// centre is remembered under "kVisualSearchExhibitItem" for the next search.
//
// The host gives the view its frame, attaches the result as a child screen
// and sets `onLocateBt`; the entrance starts once the view is on screen.
class ResultViewController : public platform::ViewController {
public:
    // Makes the page the story button pushes: the look-and-study page of the
    // specimen, for the map point it is shown at. The study folder registers
    // it at start-up (the program's main, and the test programs whose screens
    // tap the button); the last registration holds.
    using StoryPageFactory = std::function<std::shared_ptr<platform::ViewController>(InfoItemPtr, SpecimenItemPtr)>;
    static void registerStoryPage(StoryPageFactory make);

    explicit ResultViewController(ExhibitItemPtr exhibitItem);

    ExhibitItemPtr exhibitItem() const { return exhibitItem_; }
    // Receives the exhibit's position (floor, point, title, English name,
    // icon) when the visitor asks for it and it is on display.
    void setOnLocateBt(std::function<void(InfoItemPtr)> onLocateBt) { onLocateBt_ = std::move(onLocateBt); }

    // The point every position is taken from: the view's centre in its
    // host's coordinates, used as it is inside the view.
    QPointF centre() const;
    double menuAngle() const { return menuAngle_; }

    std::shared_ptr<ExhibitButton> exhibitBt() const { return exhibitBt_; }
    std::shared_ptr<platform::ImageView> ring() const { return ring_; }
    std::shared_ptr<platform::View> animationRing() const { return animationRing_; }
    std::shared_ptr<InfoButton> storyBt() const { return storyBt_; }
    std::shared_ptr<InfoButton> locateBt() const { return locateBt_; }
    std::shared_ptr<InfoButton> infoBt() const { return infoBt_; }
    std::shared_ptr<InfoButton> catalogBt() const { return catalogBt_; }
    // The related exhibits shown on the ring, in the server's order.
    std::vector<std::shared_ptr<ExhibitButton>> relatedButtons() const;
    DataRequestPtr requestRelation() const { return requestRelation_; }
    DataRequestPtr requestDetail() const { return requestDetail_; }
    DataRequestPtr requestStory() const { return requestStory_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void showIntrouceWihtExhibitItem();
    void onExhibitBt(platform::Control& sender);
    void onStoryBt(platform::Control& sender);
    void onLocateBt(platform::Control& sender);
    void onInfoBt(platform::Control& sender);
    void onCatalogBt(platform::Control& sender);

    // The layer animations' names, under which the chains continue.
    static constexpr const char* kAnimationName = "AnimationName";

private:
    void after(double seconds, void (ResultViewController::*step)());
    QPointF onCircle(double degrees, double radius) const;
    std::shared_ptr<ExhibitButton> makeExhibitButton(const ExhibitItemPtr& item);
    std::shared_ptr<InfoButton> makeInfoButton(int type, void (ResultViewController::*action)(platform::Control&),
                                               double degrees, double radius);

    void showExhibitBt(const std::shared_ptr<ExhibitButton>& button, bool enlarge);
    void showRing();
    void hideRing();
    void showLocateBt();
    void hideLocateBt();
    void showStoryBt();
    void hideStoryBt();
    void showInfoBt();
    void hideInfoBt();
    void showCatalogBt();
    void hideCatalogoBt();
    void showRelationView();
    void showRelations(const QList<ExhibitItemPtr>& related);
    void showRelationWithExhibitButton(const std::shared_ptr<ExhibitButton>& button);
    void exhibitBtToCenter(const std::shared_ptr<ExhibitButton>& button, double aniDur, std::function<void()> complete);
    void aniEnlarge(platform::View& view, const QString& name);
    void aniShrink(platform::View& view, const QString& name);
    void animationDidStop(const QString& name, bool finished);
    void showMessage(const QString& text);

    ExhibitItemPtr exhibitItem_;
    std::function<void(InfoItemPtr)> onLocateBt_;
    std::shared_ptr<platform::ImageView> ring_;
    std::shared_ptr<ExhibitButton> exhibitBt_;
    // The ring's buttons in the server's order (they lie on the screen by
    // height).
    std::vector<std::weak_ptr<ExhibitButton>> ringOrder_;
    double menuAngle_ = 120;
    std::shared_ptr<platform::View> animationRing_;
    std::shared_ptr<InfoButton> storyBt_;
    std::shared_ptr<InfoButton> locateBt_;
    std::shared_ptr<InfoButton> infoBt_;
    std::shared_ptr<InfoButton> catalogBt_;
    DataRequestPtr requestRelation_;
    DataRequestPtr requestDetail_;
    DataRequestPtr requestStory_;
    DataRequestPtr requestInfo_;
};
