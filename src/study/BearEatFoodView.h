#pragma once

#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/DragDropView.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"

#include <QList>

#include <functional>
#include <memory>
#include <vector>

// One page of the bear's-diet game: a background, up to six foods and a plate
// that slides in from the left. The visitor drags the foods the bear likes
// onto the plate; a right food stays there, any other goes back. When every
// right food lies on the plate the page buttons fade in and ask the host to
// scroll to the neighbouring page. Page 0 opens with a short help (a hand
// drags the first food to the plate) and takes no touches until it ends.
//
// The look-and-study page stacks four of these in a scroll view, sets both
// callbacks, and calls showPlate on the page it scrolls to.
class BearEatFoodView : public platform::View, public platform::DragDropViewDelegate {
public:
    // `viewTag` is the page index, 0 to 3; `rightAnswerTags` the indices of the
    // right foods within `foodImages`.
    BearEatFoodView(const QRectF& frame, const platform::Image& backGroundImage,
                    const std::vector<platform::Image>& foodImages, const QList<int>& rightAnswerTags, int viewTag);
    ~BearEatFoodView() override;

    // Asks the host to show the page with that index.
    void setMoveToIndex(std::function<void(int)> callback) { moveToIndex_ = std::move(callback); }
    // Tells the host that the help of page 0 is over.
    void setDidFinishHelp(std::function<void()> callback) { didFinishHelp_ = std::move(callback); }

    // The host has scrolled here: slides the plate in after 1 s unless the
    // page is done.
    void showPlate();
    void showBigPlate();
    void showHandAnimation();
    void clickedBtn(const platform::Button& sender);

    // What tests and the host read.
    const QList<int>& rightFoodTags() const { return rightFoodTags_; }
    bool isEndDrag() const { return isEndDrag_; }
    const std::shared_ptr<platform::ImageView>& bigPlate() const { return bigPlate_; }
    const std::shared_ptr<platform::Label>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<platform::Button>& nextBtn() const { return nextBtn_; }
    const std::shared_ptr<platform::Button>& preBtn() const { return preBtn_; }
    const std::shared_ptr<platform::ImageView>& rightImageView() const { return rightImageView_; }
    const std::vector<std::shared_ptr<platform::DragDropView>>& foodViews() const { return foodViews_; }
    // The 0.75-scaled copies of the right foods on the plate, in the order placed.
    const std::vector<std::shared_ptr<platform::ImageView>>& placedFoods() const { return placedFoods_; }

    // platform::DragDropViewDelegate
    void dragDropViewDidStartDragging(platform::DragDropView& view) override;
    void dragDropViewDidEndDragging(platform::DragDropView& view) override;
    void dragDropViewDidEnterForbiddenFrame(platform::DragDropView& view, int index) override;
    void dragDropViewDidLeaveForbiddenFrame(platform::DragDropView& view, int index) override;

private:
    void buildButtons();

    QList<int> rightFoodTags_;
    std::shared_ptr<platform::ImageView> bigPlate_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::Button> nextBtn_;
    std::shared_ptr<platform::Button> preBtn_;
    bool isEndDrag_ = false;
    std::shared_ptr<platform::ImageView> rightImageView_;
    std::vector<std::shared_ptr<platform::DragDropView>> foodViews_;
    std::vector<std::shared_ptr<platform::ImageView>> placedFoods_;
    std::function<void(int)> moveToIndex_;
    std::function<void()> didFinishHelp_;
    // The page's own delayed calls, dropped with the page.
    std::vector<platform::Clock::Id> pending_;
};
