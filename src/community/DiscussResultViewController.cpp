/*
 * Builds the lower part of the community home: a catalog bar and a sort bar over a clipped window
 * onto a strip of four panels, each the window's size. A catalog tap deselects the other catalog
 * buttons and slides the strip so the panel for the button's tag (1 to 4) fills the window. It
 * then reports the tag through onChangeCatalog_ and builds that panel the first time. The menu
 * button opens a popover whose choice reaches the fourth panel, the complaint grid, through
 * chooseComplainType with a type. currentVC_ weakly tracks the panel made current last, and
 * groupItem_ holds the group whose post list was pushed until the view reappears.
 */
#include "community/DiscussResultViewController.h"

#include "community/ComplainCatalogList.h"
#include "community/GroupDetailList.h"
#include "community/GroupList.h"
#include "community/QVWaterfallLayout.h"
#include "community/WaterfallCollection.h"

#include "app/CustomPopoverBackgroundView.h"
#include "app/GuideLook.h"

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/NavigationController.h"

namespace {

// The container fills the home's result area, 754 x 658 points.
struct DiscussResultViewControllerStyle {
    // The bars stack from the top: the group bar takes y 0 to 44 and the sort bar y 44 to 73,
    // leaving the post view 658 − 73 = 585 points.
    QRectF groupBar{0, 0, 754, 44};
    QColor groupBarColour = guidelook::kBrand;
    // The catalogs stand either side of x 206 to 278 (476 to 548 on the
    // screen), where the top bar's area icon hangs when it shows (over the
    // map).
    struct Catalog {
        const char* title;
        const char* picture;
        QRectF frame;
    };
    // Frames within the group bar from left to right are 0–120, 120–209, 275–437 and 437–600, and
    // the menu button fills 600–754. Entry i becomes the button with tag i + 1.
    Catalog catalogs[4] = {{"兴趣小组", "discuss_interest.png", {0, 0, 120, 44}},
                           {"活动派", "discuss_activity.png", {120, 0, 89, 44}},
                           {"专家来了", "discuss_expert.png", {275, 0, 162, 44}},
                           {"随手拍", "discuss_photo.png", {437, 0, 163, 44}}};
    QRectF complainBt{600, 0, 154, 44};
    QString complainTitle = QStringLiteral("分类 ");
    QString complainPicture = QStringLiteral("discuss_menu.png");
    platform::Font barFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 16);
    QRectF sortBar{0, 44, 754, 29};
    QColor sortBarColour{240, 240, 240};
    // The first sort button's frame; buildBars shifts each next one by sortStep, so they sit at x
    // 16, 88, 160 and 232, each 64 wide with 8 between.
    QRectF sortBt{16, 0, 64, 29};
    double sortStep = 72;
    const char* sorts[4] = {"全部", "最热", "推荐", "最新"};
    platform::Font sortFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 13);
    QColor sortColour{70, 70, 70};
    // Starts under both bars (44 + 29 = 73) and runs to the container's bottom (73 + 585 = 658).
    QRectF postView{0, 73, 754, 585};
    // select() applies these, so a deselected button shows at half strength and a selected one at
    // full.
    double selectedAlpha = 1.0;
    double deselectedAlpha = 0.5;
    QSizeF complainPopover{140, 180};
    // The grids' waterfall: three columns of cards.
    int columns = 3;
    platform::EdgeInsets gridInset{8, 60, 8, 60};
    double columnSpacing = 20;
};

// The style is built once, on the first call, and then shared by every caller.
const DiscussResultViewControllerStyle& discussResultViewControllerStyle()
{
    static const DiscussResultViewControllerStyle s;
    return s;
}

// Keeps the selected flag and the alpha in step. Each selection change in this file goes through
// here, so isSelected() always matches what the bar shows.
void select(platform::Button& button, bool selected)
{
    button.setSelected(selected);
    button.setAlpha(selected ? discussResultViewControllerStyle().selectedAlpha
                             : discussResultViewControllerStyle().deselectedAlpha);
}

} // namespace

DiscussResultViewController::DiscussResultViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

// The bars must exist before onBarItem runs, since it selects interestBarItem_. The post view
// clips so only one panel of the wide strip is visible.
void DiscussResultViewController::viewDidLoad()
{
    const DiscussResultViewControllerStyle& s = discussResultViewControllerStyle();
    buildBars();
    postView_ = std::make_shared<platform::View>(s.postView);
    postView_->setClipsToBounds(true);
    view()->addSubview(postView_);
    const QSizeF panel = s.postView.size();
    // The strip is 754 × 4 = 3016 wide and 585 high; the panel for tag t sits at x 754 × (t − 1).
    containView_ = std::make_shared<platform::View>(QRectF(0, 0, panel.width() * kCatalogs, panel.height()));
    postView_->addSubview(containView_);
    // The interest button starts deselected, so this passes onBarItem's guard, shows panel 1 and
    // reports tag 1 to the home while the view loads.
    onBarItem(*interestBarItem_);
    // 999 stands for no complaint type chosen yet; chooseComplainType compares each menu choice
    // against this value.
    complainType_ = 999;
}

void DiscussResultViewController::buildBars()
{
    const DiscussResultViewControllerStyle& s = discussResultViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(Qt::white);
    const std::weak_ptr<DiscussResultViewController> weak = sharedAs<DiscussResultViewController>();
    // Wraps a member function as a button target holding only a weak reference, so a button never
    // keeps the controller alive and a tap after it is gone does nothing. The cast holds because
    // every target registered through act is on a Button.
    auto act = [weak](void (DiscussResultViewController::*action)(platform::Button&)) {
        return [weak, action](platform::Control& sender) {
            if (auto self = weak.lock())
                ((*self).*action)(static_cast<platform::Button&>(sender));
        };
    };

    groupBar_ = std::make_shared<platform::View>(s.groupBar);
    groupBar_->setBackgroundColor(s.groupBarColour);
    root->addSubview(groupBar_);
    // Pointers to the member fields let the loop store each new button in its field. Their order
    // matches the style's catalogs, and so the tags.
    std::shared_ptr<platform::Button>* catalogs[] = {&interestBarItem_, &activityBarItem_, &expertBarItem_,
                                                     &allBarItem_};
    for (int i = 0; i < kCatalogs; ++i) {
        auto button = std::make_shared<platform::Button>(s.catalogs[i].frame);
        // Tags 1 to 4 go to the interest, activity, expert and all buttons;
        // showPostListWithBarItem and slideToCatalog turn the tag into a panel and an offset.
        button->setTag(i + 1);
        // The leading space parts the title from the image beside it.
        button->setTitle(QStringLiteral(" ") + QString::fromUtf8(s.catalogs[i].title));
        button->setImage(platform::Image::named(QString::fromLatin1(s.catalogs[i].picture)));
        button->setTitleColor(Qt::white);
        button->titleLabel()->setFont(s.barFont);
        button->addTarget(platform::ControlEvent::TouchUpInside, act(&DiscussResultViewController::onBarItem));
        select(*button, false);
        groupBar_->addSubview(button);
        *catalogs[i] = button;
    }
    // The menu button gets no tag and no onBarItem target; its taps open the complaint-catalog
    // popover instead.
    complainBarItem_ = std::make_shared<platform::Button>(s.complainBt);
    complainBarItem_->setTitle(s.complainTitle);
    complainBarItem_->setImage(platform::Image::named(s.complainPicture));
    complainBarItem_->setTitleColor(Qt::white);
    complainBarItem_->titleLabel()->setFont(s.barFont);
    complainBarItem_->addTarget(platform::ControlEvent::TouchUpInside,
                                act(&DiscussResultViewController::showComplainCatalog));
    select(*complainBarItem_, false);
    groupBar_->addSubview(complainBarItem_);

    sortBar_ = std::make_shared<platform::View>(s.sortBar);
    sortBar_->setBackgroundColor(s.sortBarColour);
    root->addSubview(sortBar_);
    std::shared_ptr<platform::Button>* sorts[] = {&allSortBarItem_, &hotSortBarItem_, &recommendBarItem_,
                                                  &recentlyBarItem_};
    for (int i = 0; i < 4; ++i) {
        // Button i is shifted right by 72 × i from the first frame.
        auto button = std::make_shared<platform::Button>(s.sortBt.translated(s.sortStep * i, 0));
        button->setTitle(QString::fromUtf8(s.sorts[i]));
        button->setTitleColor(s.sortColour);
        button->titleLabel()->setFont(s.sortFont);
        button->addTarget(platform::ControlEvent::TouchUpInside, act(&DiscussResultViewController::onSortBarItem));
        select(*button, i == 0); // the layout shows "全部" chosen
        sortBar_->addSubview(button);
        *sorts[i] = button;
    }
}

// Includes the menu button, so clearing the catalog selection also clears it after a complaint
// type was chosen.
std::vector<std::shared_ptr<platform::Button>> DiscussResultViewController::catalogButtons() const
{
    return {interestBarItem_, activityBarItem_, expertBarItem_, allBarItem_, complainBarItem_};
}

std::vector<std::shared_ptr<platform::Button>> DiscussResultViewController::sortButtons() const
{
    return {allSortBarItem_, hotSortBarItem_, recommendBarItem_, recentlyBarItem_};
}

void DiscussResultViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The home embeds this navigation controller, so its own bar stays hidden.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    // The chosen group lasts only while its post list is open.
    groupItem_.reset();
}

void DiscussResultViewController::allBarItemUnSelected()
{
    for (const auto& button : catalogButtons())
        select(*button, false);
}

void DiscussResultViewController::allSortBarItemUnSelected()
{
    for (const auto& button : sortButtons())
        select(*button, false);
}

void DiscussResultViewController::onBarItem(platform::Button& sender)
{
    // Tapping the catalog already shown neither slides nor reports again.
    if (sender.isSelected())
        return;
    allBarItemUnSelected();
    select(sender, true);
    showPostListWithBarItem(sender);
}

void DiscussResultViewController::onSortBarItem(platform::Button& sender)
{
    // Sorting is not offered by the museum: the choice only shows.
    if (sender.isSelected())
        return;
    allSortBarItemUnSelected();
    select(sender, true);
}

// For example, tag 3 translates the strip by −754 × 2 = −1508, bringing the panel at x 1508 into
// the window over kSlide seconds.
void DiscussResultViewController::slideToCatalog(int tag)
{
    const double width = postView_->bounds().width();
    platform::View::animate(kSlide,
                            [&] { containView_->setTransform(QTransform::fromTranslate(-width * (tag - 1), 0)); });
}

// The slide always happens, but the tag is reported and the panel built or made current only while
// a handler is set. Tag 4 opens the complaint grid with type 4.
void DiscussResultViewController::showPostListWithBarItem(platform::Button& sender)
{
    const int tag = sender.tag();
    slideToCatalog(tag);
    if (!onChangeCatalog_)
        return;
    onChangeCatalog_(tag);
    switch (tag) {
    case 1:
        showInterestGroup();
        break;
    case 2:
        showActivityParty();
        break;
    case 3:
        showExpert();
        break;
    case 4:
        showComplainWithComplainType(4);
        break;
    default:
        break;
    }
}

// Places the panel at x = width × (tag − 1); for tag 2 that is 754. It follows the usual
// containment order: add the child, add its view, then tell it the move is done.
void DiscussResultViewController::attachPanel(const std::shared_ptr<platform::ViewController>& panel, int tag)
{
    const QSizeF size = postView_->bounds().size();
    addChildViewController(panel);
    panel->view()->setFrame(QRectF(size.width() * (tag - 1), 0, size.width(), size.height()));
    containView_->addSubview(panel->view());
    panel->didMoveToParentViewController(this);
}

// The list is built only once; later visits just slide to it.
void DiscussResultViewController::showInterestGroup()
{
    if (interestGroupList_)
        return;
    interestGroupList_ = std::make_shared<GroupList>();
    const std::weak_ptr<DiscussResultViewController> weak = sharedAs<DiscussResultViewController>();
    // A chosen group is kept as groupItem_ and its post list is pushed onto the container's
    // navigation controller. currentVC_ holds the list weakly, so it empties once the list is
    // popped and released.
    interestGroupList_->setOnSelected([weak](InterestGroupItemPtr group) {
        auto self = weak.lock();
        if (!self)
            return;
        self->groupItem_ = group;
        auto posts = std::make_shared<GroupDetailList>(QStringLiteral("GroupDetailList"), group);
        if (auto* navigation = self->navigationController())
            navigation->pushViewController(posts, true);
        self->currentVC_ = posts;
    });
    attachPanel(interestGroupList_, 1);
}

// Every grid shares one look: the style's columns, inset and spacing, and a minimum scroll height
// equal to the post view's height.
std::shared_ptr<WaterfallCollection> DiscussResultViewController::makeGrid(int sourceType, int complainType)
{
    const DiscussResultViewControllerStyle& s = discussResultViewControllerStyle();
    auto layout = std::make_shared<QVWaterfallLayout>();
    layout->setColumnCount(s.columns);
    layout->setSectionInset(s.gridInset);
    layout->setMinimumColumnSpacing(s.columnSpacing);
    layout->setMinScrollSize(QSizeF(0, postView_->bounds().height()));
    return std::make_shared<WaterfallCollection>(layout, sourceType, complainType);
}

void DiscussResultViewController::showActivityParty()
{
    if (activityCollection_)
        return;
    activityCollection_ = makeGrid(WaterfallCollection::ActivitySource, -1);
    attachPanel(activityCollection_, 2);
}

// The experts page is built once but becomes currentVC_ on every visit.
void DiscussResultViewController::showExpert()
{
    if (!expertList_) {
        expertList_ = std::make_shared<GroupDetailList>(QStringLiteral("ExpertDetailList"), nullptr);
        attachPanel(expertList_, 3);
    }
    currentVC_ = expertList_;
}

// A new grid gets the type in its constructor and needs no refresh. An existing grid refreshes
// only when the type changes; for example, from 4 to 7 it is set to 7 first, then refreshed.
void DiscussResultViewController::showComplainWithComplainType(int complainType)
{
    bool reload = false;
    if (!complainCollection_) {
        complainCollection_ = makeGrid(WaterfallCollection::ComplainSource, complainType);
        attachPanel(complainCollection_, 4);
    } else {
        // A grid already shown reloads for a newly chosen type at once.
        reload = complainCollection_->complainType() != complainType;
    }
    // Slides and reports tag 4 itself, since the menu reaches this method without onBarItem.
    slideToCatalog(4);
    if (onChangeCatalog_)
        onChangeCatalog_(4);
    complainType_ = complainType;
    complainCollection_->setComplainType(complainType);
    currentVC_ = complainCollection_;
    if (reload)
        complainCollection_->refresh();
}

// A fresh menu and popover are built on each tap. The handler holds the controller and the tapped
// button weakly, so it acts only if both still exist and an item was chosen.
void DiscussResultViewController::showComplainCatalog(platform::Button& sender)
{
    const DiscussResultViewControllerStyle& s = discussResultViewControllerStyle();
    auto menu = std::make_shared<ComplainCatalogList>(platform::TableViewStyle::Plain);
    const std::weak_ptr<DiscussResultViewController> weak = sharedAs<DiscussResultViewController>();
    const std::weak_ptr<platform::View> button = sender.sharedView();
    menu->setOnSelect([weak, button](ComplainMenuItemPtr item) {
        auto self = weak.lock();
        auto tapped = std::static_pointer_cast<platform::Button>(button.lock());
        if (self && tapped && item)
            self->chooseComplainType(item, *tapped);
    });
    popover_ = std::make_shared<platform::PopoverController>(menu);
    popover_->setPopoverContentSize(s.complainPopover);
    popover_->setPopoverBackgroundViewClass<CustomPopoverBackgroundView>();
    // The button's frame is in group-bar coordinates and is converted into the root view's
    // coordinates, where the popover is shown with its arrow pointing up.
    popover_->presentPopoverFromRect(groupBar_->convertRect(sender.frame(), view().get()), view().get(),
                                     platform::PopoverArrowDirection::Up, true);
}

// The grid changes when the type differs or the menu button is not selected, for example after the
// user moved to another catalog and picks the same type again. Then the catalogs are deselected
// and the menu button selected. The popover closes in every case.
void DiscussResultViewController::chooseComplainType(const ComplainMenuItemPtr& item, platform::Button& sender)
{
    if (item->type() != complainType_ || !sender.isSelected()) {
        complainType_ = item->type();
        showComplainWithComplainType(item->type());
        allBarItemUnSelected();
        select(sender, true);
    }
    if (popover_)
        popover_->dismissPopoverAnimated(true);
}
