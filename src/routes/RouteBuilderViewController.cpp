/*
 * Drives the route screen's right panel, in which the segmented control picks one of two modes:
 * keyword targets typed into rows of crTableView_, or one public facility in facilityTableView_.
 * Keyword and facility searches fill srTableView_, the suggestion list. It sits in the parent's
 * content behind the panel and slides out to the panel's left. Each search is kept in a request
 * slot that is cancelled before the next request is stored. Callbacks reach the controller through
 * a weak pointer. Editing a row lifts the panel by that row's position; ending the edit or tapping
 * the background returns it to y 0.
 */
#include "routes/RouteBuilderViewController.h"

#include "app/GuideLook.h"
#include "app/PublicMethod.h"
#include "service/DataManager.h"

#include "platform/GestureRecognizer.h"
#include "platform/KeyboardObservation.h"
#include "platform/TextField.h"

namespace {

// The right panel of the route screen, in the screen's content.
struct RouteBuilderViewControllerStyle {
    QRectF rightView{748, 0, 276, 658};
    QColor rightBackground{58, 58, 58};
    QRectF rightLabel1{24, 40, 228, 34};
    QString rightText1 = QStringLiteral("定制我的路线");
    platform::Font rightFont1 = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 24);
    QRectF rightLabel2{24, 78, 228, 44};
    QString rightText2 = QStringLiteral("搜索展品或选择公共设施，保存为您自己的参观路线");
    platform::Font rightFont2 = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 14);
    QRectF segment{24, 140, 228, 36};
    QStringList segmentTitles{QStringLiteral("目标搜索"), QStringLiteral("公共设施")};
    platform::Font segmentFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 15);
    QRectF createRouteBtn{38, 572, 200, 46};
    QString saveTitle = QStringLiteral("保存路线");
    platform::Font saveFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QColor orange = guidelook::kOrange;
    double buttonCorner = 6;
    QColor lightText{200, 200, 200};

    // 495 + 253 = 748, the panel's x, so the shown list's right edge meets the panel's left edge.
    QRectF tipList{495, 0, 253, 0};     // height: the panel's
    double tipListHiddenGap = 2;        // hidden: shifted right by its width + this
    QRectF builderList{0, 202, 0, 333}; // width: the panel's
    double slide = 0.25;
    // Row tag 1 asks for -35 - 140 = -175, which puts the panel at y -178.
    int inputRowStep = 35; // the panel rises 35 points more for each row the input row is lower
    int inputRowBase = 140;
    int panelRest = 3; // moveInputBarWithKeyboardHeight(3) puts the panel at y 0
    double typingListBlockedY = 110;
    int fallbackFloor = 2;
    // The fallback floor and point are used when there is no fix, or the fix is not inside.
    QPointF fallbackPoint{2672, 2504};

    QString alreadyAdded = QStringLiteral("该目标已添加");
    QString oneFacility = QStringLiteral("最多只能添加一个公共设施");
    QString noFacility = QStringLiteral("无公共设施");
    QString noMore = QStringLiteral("没有更多了");
};

const RouteBuilderViewControllerStyle& routeBuilderViewControllerStyle()
{
    static const RouteBuilderViewControllerStyle s;
    return s;
}

} // namespace

// Shared look for orange action buttons; the tag lets a caller tell the buttons apart.
std::shared_ptr<platform::Button> routeActionButton(const QRectF& frame, int tag, const QString& title,
                                                    const platform::Font& font)
{
    const RouteBuilderViewControllerStyle& s = routeBuilderViewControllerStyle();
    auto button = std::make_shared<platform::Button>(frame);
    button->setTag(tag);
    button->setTitle(title);
    button->setTitleColor(Qt::white);
    button->titleLabel()->setFont(font);
    button->setBackgroundColor(s.orange);
    button->setCornerRadius(s.buttonCorner);
    return button;
}

RouteBuilderViewController::RouteBuilderViewController()
    : platform::ViewController(QStringLiteral("RouteBuilder"))
{}

// Ends the keyboard observation that addKeyboard started, before the controller goes.
RouteBuilderViewController::~RouteBuilderViewController() { removeKeyboard(); }

std::shared_ptr<platform::View> RouteBuilderViewController::hostView() const
{
    // Null before the panel loads or while it has no superview.
    platform::View* panel = viewIfLoaded();
    platform::View* host = panel ? panel->superview() : nullptr;
    return host ? host->sharedView() : nullptr;
}

void RouteBuilderViewController::message(const QString& text) { PublicMethod::HUDOnlyLabelForView(hostView(), text); }

// ---- set-up ----

void RouteBuilderViewController::loadView()
{
    const RouteBuilderViewControllerStyle& s = routeBuilderViewControllerStyle();
    auto panel = std::make_shared<platform::View>(s.rightView);
    panel->setBackgroundColor(s.rightBackground);
    setView(panel);
}

void RouteBuilderViewController::viewDidLoad()
{
    buildPanel();
    buildLists();
}

void RouteBuilderViewController::buildPanel()
{
    const RouteBuilderViewControllerStyle& s = routeBuilderViewControllerStyle();
    const std::weak_ptr<RouteBuilderViewController> weak = sharedAs<RouteBuilderViewController>();
    auto panel = view();
    // A tap on the panel outside its controls puts the keyboard away.
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->BackgroundTaped();
    });
    // The tap still lets the touch reach the panel's controls.
    tap->setCancelsTouchesInView(false);
    panel->addGestureRecognizer(tap);

    rightLabel1_ = std::make_shared<platform::Label>(s.rightLabel1);
    rightLabel1_->setText(s.rightText1);
    rightLabel1_->setTextColor(Qt::white);
    rightLabel1_->setFont(s.rightFont1);
    panel->addSubview(rightLabel1_);

    rightLabel2_ = std::make_shared<platform::Label>(s.rightLabel2);
    rightLabel2_->setText(s.rightText2);
    rightLabel2_->setTextColor(s.lightText);
    rightLabel2_->setNumberOfLines(2);
    rightLabel2_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    rightLabel2_->setFont(s.rightFont2);
    panel->addSubview(rightLabel2_);

    segment_ = std::make_shared<platform::SegmentedControl>(s.segmentTitles, s.segment);
    segment_->setTintColor(s.orange);
    segment_->setFont(s.segmentFont);
    segment_->setSelectedSegmentIndex(0);
    segment_->addTarget(weak, platform::ControlEvent::ValueChanged, [weak](platform::Control& sender) {
        if (auto self = weak.lock())
            self->didClickSegment(sender);
    });
    panel->addSubview(segment_);

    createRouteBtn_ = routeActionButton(s.createRouteBtn, kSaveButtonTag, s.saveTitle, s.saveFont);
    createRouteBtn_->setTitleColor(s.lightText, platform::ControlState::Disabled);
    panel->addSubview(createRouteBtn_);
}

void RouteBuilderViewController::buildLists()
{
    const RouteBuilderViewControllerStyle& s = routeBuilderViewControllerStyle();
    const std::shared_ptr<RouteBuilderViewController> me = sharedAs<RouteBuilderViewController>();
    auto panel = view();

    srTableView_ = std::make_shared<SearchRouteTableView>(
        QRectF(s.tipList.x(), s.tipList.y(), s.tipList.width(), panel->frame().height()));
    srTableView_->setDelegate1(std::weak_ptr<SearchRouteTableViewDelegate>(me));

    const QRectF list(s.builderList.x(), s.builderList.y(), panel->frame().width(), s.builderList.height());
    crTableView_ = std::make_shared<CreateRouteTableView>(list);
    crTableView_->setBackgroundColor(Qt::transparent);
    crTableView_->setDelegate1(std::weak_ptr<CreateRouteTableViewDelegate>(me));
    // The keyword list starts with a start row and a trailing input row; the facility list starts
    // with only the start row.
    crTableView_->setDataArray({CreateRouteTableView::startRow(), CreateRouteTableView::inputRow()});
    panel->addSubview(crTableView_);

    facilityTableView_ = std::make_shared<CreateRouteTableView>(list);
    facilityTableView_->setDataArray({CreateRouteTableView::startRow()});
    facilityTableView_->setDelegate1(std::weak_ptr<CreateRouteTableViewDelegate>(me));
    facilityTableView_->setTag(CreateRouteTableView::FacilityList);
    // Shown only in facility mode.
    facilityTableView_->setHidden(true);
    panel->addSubview(facilityTableView_);
}

void RouteBuilderViewController::didMoveToParentViewController(platform::ViewController* parent)
{
    const auto host = hostView();
    // A null parent means the builder is leaving, so nothing is placed.
    if (!parent || !host || !srTableView_)
        return;
    // Behind everything of the parent's content until it slides out.
    host->addSubview(srTableView_);
    host->sendSubviewToBack(srTableView_.get());
    // Placed at once in its hidden spot, with no slide.
    hideTipListWithAnimaition(false);
}

// ---- what the parent asks ----

QList<InfoItemPtr> RouteBuilderViewController::targets() const
{
    // The segment index is compared with the same value the facility list carries as its tag.
    const auto& list =
        segment_->selectedSegmentIndex() == CreateRouteTableView::FacilityList ? facilityTableView_ : crTableView_;
    // Drops the start row: a list of start, A, B and input gives A and B once the input row is
    // removed.
    QList<InfoItemPtr> stops = list->dataArray().mid(1);
    if (!stops.isEmpty() && stops.last()->title() == CreateRouteTableView::kInputTitle)
        stops.removeLast();
    return stops;
}

void RouteBuilderViewController::showKeywordMode()
{
    segment_->setSelectedSegmentIndex(0);
    showKeywordList();
}

void RouteBuilderViewController::setInteractive(bool interactive)
{
    // Applies to the panel, the suggestion list and the keyword list.
    for (const auto& view :
         {view(), std::shared_ptr<platform::View>(srTableView_), std::shared_ptr<platform::View>(crTableView_)})
        view->setUserInteractionEnabled(interactive);
}

void RouteBuilderViewController::cancelRequests()
{
    cancelRouteRequest(requestFacility_);
    cancelRouteRequest(requestKeyWord_);
}

// ---- the two modes ----

void RouteBuilderViewController::didClickSegment(platform::Control& sender)
{
    (void)sender;
    // Each switch to facilities runs a fresh search; the keyword side only swaps the lists.
    if (segment_->selectedSegmentIndex() == CreateRouteTableView::FacilityList)
        searchFacilities(false);
    else
        showKeywordList();
}

void RouteBuilderViewController::showKeywordList()
{
    hideTipListWithAnimaition(true);
    crTableView_->setHidden(false);
    facilityTableView_->setHidden(true);
}

void RouteBuilderViewController::showFacilityList()
{
    showTipList();
    crTableView_->setHidden(true);
    facilityTableView_->setHidden(false);
}

int RouteBuilderViewController::getUserCurrentFloor() const
{
    const LocateItemPtr fix = locateUser_ ? locateUser_() : nullptr;
    // The floor is read only from a fix that is inside; otherwise floor 2 is used.
    return fix && fix->isIn ? fix->floorType : routeBuilderViewControllerStyle().fallbackFloor;
}

QPointF RouteBuilderViewController::getUserCurrentPoint() const
{
    const LocateItemPtr fix = locateUser_ ? locateUser_() : nullptr;
    return fix && fix->isIn ? fix->pt : routeBuilderViewControllerStyle().fallbackPoint;
}

void RouteBuilderViewController::searchFacilities(bool more)
{
    BackgroundTaped();
    // "More" asks without a position, which lists the whole floor.
    const QPointF point = more ? QPointF(0, 0) : getUserCurrentPoint();
    // Cancelling first empties the slot, so the old request's callback sees no request and shows
    // nothing.
    cancelRouteRequest(requestFacility_);
    const std::weak_ptr<RouteBuilderViewController> weak = sharedAs<RouteBuilderViewController>();
    requestFacility_ = DataManager::loadFacilityWithFloor(getUserCurrentFloor(), point,
                                                          [weak, more](QList<InfoItemPtr> points, bool ok) {
                                                              auto self = weak.lock();
                                                              // A search that was let go (replaced, or the screen left) shows nothing.
                                                              if (self && self->requestFacility_)
                                                                  self->showFacilities(points, ok, more);
                                                          });
    // Results may be served from the cache, and progress shows over the parent's content, not the
    // panel.
    requestFacility_->setCache(true);
    requestFacility_->setHudSuperView(hostView());
    requestFacility_->startAsynchronous();
}

void RouteBuilderViewController::showFacilities(const QList<InfoItemPtr>& points, bool ok, bool more)
{
    const RouteBuilderViewControllerStyle& s = routeBuilderViewControllerStyle();
    // A failure and an empty answer are handled alike; the message depends on whether this was a
    // "more" page.
    if (!ok || points.isEmpty()) {
        if (more) {
            message(s.noMore);
        } else {
            // Back to the keyword mode's index without its action: the keyword
            // list is still the one shown.
            segment_->setSelectedSegmentIndex(0);
            message(s.noFacility);
        }
        return;
    }
    // A "more" page is appended to the listed facilities; a first search replaces them.
    QList<InfoItemPtr> listed = more ? srTableView_->dataArray() : QList<InfoItemPtr>();
    for (const auto& point : points) {
        // Facilities whose sid() tests false are left out.
        if (point->sid())
            listed.append(point);
    }
    srTableView_->setDataArray(listed);
    // The "more" button is offered after a first page only, so at most one extra page is fetched.
    srTableView_->setNeedShowMoreBtn(!more);
    srTableView_->reloadData();
    showFacilityList();
}

void RouteBuilderViewController::searchKeyword(const QString& keyword, bool typing)
{
    // A newer word's suggestions must not be replaced by an older word's.
    cancelRouteRequest(requestKeyWord_);
    const std::weak_ptr<RouteBuilderViewController> weak = sharedAs<RouteBuilderViewController>();
    requestKeyWord_ = DataManager::loadRouteWithKeyword(keyword, [weak, typing](QList<InfoItemPtr> points, bool ok) {
        auto self = weak.lock();
        // A failed or empty answer leaves the previous suggestions as they were.
        if (!self || !ok || points.isEmpty())
            return;
        self->srTableView_->setDataArray(points);
        self->srTableView_->setNeedShowMoreBtn(false);
        self->srTableView_->reloadData();
        // While typing, the list does not slide out if the panel stands at exactly y 110;
        // otherwise it does.
        if (!typing || self->view()->frame().y() != routeBuilderViewControllerStyle().typingListBlockedY)
            self->showTipList();
    });
    // No progress overlay, so typing is not interrupted on each change.
    requestKeyWord_->setShowHUD(false);
    requestKeyWord_->startAsynchronous();
}

// ---- typing ----

void RouteBuilderViewController::nameTextFieldDidBeginEditing(platform::TextField& textField)
{
    const RouteBuilderViewControllerStyle& s = routeBuilderViewControllerStyle();
    // The field's tag is its row less one: lower input rows lift the panel further.
    moveInputBarWithKeyboardHeight(-s.inputRowStep * textField.tag() - s.inputRowBase);
    // Text already in the field is searched at once, as a non-typing search.
    if (!textField.text().isEmpty())
        searchKeyword(textField.text(), false);
    else
        hideTipListWithAnimaition(true);
}

void RouteBuilderViewController::nameTextFieldDidInput(platform::TextField& textField)
{
    if (!textField.text().isEmpty())
        searchKeyword(textField.text(), true);
    else
        hideTipListWithAnimaition(true);
}

void RouteBuilderViewController::nameTextFieldDidEndEditing(platform::TextField& textField)
{
    (void)textField;
    // Rest value 3 gives y 0.
    moveInputBarWithKeyboardHeight(routeBuilderViewControllerStyle().panelRest);
    hideTipListWithAnimaition(true);
}

void RouteBuilderViewController::moveInputBarWithKeyboardHeight(int height)
{
    auto panel = view();
    QRectF frame = panel->frame();
    // y = height - 3, so every caller's value is shifted by the rest offset.
    frame.moveTop(height - routeBuilderViewControllerStyle().panelRest);
    platform::View::animate(routeBuilderViewControllerStyle().slide, [panel, frame] { panel->setFrame(frame); });
}

void RouteBuilderViewController::showTipList()
{
    // The list slides out from under the panel.
    if (const auto host = hostView()) {
        // The list is raised first and the panel over it, so the list slides out from under the
        // panel, not over it.
        host->bringSubviewToFront(srTableView_.get());
        host->bringSubviewToFront(view().get());
    }
    QRectF frame = srTableView_->frame();
    frame.moveLeft(routeBuilderViewControllerStyle().tipList.x());
    auto list = srTableView_;
    platform::View::animate(routeBuilderViewControllerStyle().slide, [list, frame] { list->setFrame(frame); });
}

void RouteBuilderViewController::hideTipListWithAnimaition(bool animated)
{
    const RouteBuilderViewControllerStyle& s = routeBuilderViewControllerStyle();
    QRectF frame = srTableView_->frame();
    // 495 + 253 + 2 = 750, just inside the panel's left edge at 748, so the list lies hidden
    // behind the panel.
    frame.moveLeft(s.tipList.x() + s.tipList.width() + s.tipListHiddenGap);
    auto list = srTableView_;
    if (animated)
        platform::View::animate(s.slide, [list, frame] { list->setFrame(frame); });
    else
        list->setFrame(frame);
}

void RouteBuilderViewController::BackgroundTaped()
{
    // Resigns the keyboard anywhere in the parent's content, not only in the panel.
    PublicMethod::resignKeyBoardInView(hostView());
    moveInputBarWithKeyboardHeight(routeBuilderViewControllerStyle().panelRest);
}

void RouteBuilderViewController::didSelectPlaceWithTableView(SearchRouteTableView& tableView,
                                                             const InfoItemPtr& infoItem)
{
    (void)tableView;
    const RouteBuilderViewControllerStyle& s = routeBuilderViewControllerStyle();
    // Duplicates are matched by title, and the list's start and input rows are compared too.
    auto listed = [&infoItem](const CreateRouteTableView& list) {
        for (const auto& row : list.dataArray()) {
            if (row->title() == infoItem->title())
                return true;
        }
        return false;
    };
    if (segment_->selectedSegmentIndex() != CreateRouteTableView::FacilityList) {
        if (listed(*crTableView_)) {
            BackgroundTaped();
            message(s.alreadyAdded);
            return;
        }
        PublicMethod::resignKeyBoardInView(hostView());
        moveInputBarWithKeyboardHeight(s.panelRest);
        hideTipListWithAnimaition(true);
        crTableView_->setNeedAddInfo(infoItem);
        // Asks for the input row's index: with start and input rows listed, size 2 gives row 1.
        crTableView_->commitEditingStyle(*crTableView_, platform::TableViewCellEditingStyle::Insert,
                                         platform::IndexPath::forRow(int(crTableView_->dataArray().size()) - 1, 0));
        return;
    }
    // Two rows mean the start row plus one facility, the most allowed.
    if (facilityTableView_->dataArray().size() >= 2) {
        message(s.oneFacility);
    } else if (listed(*facilityTableView_)) {
        message(s.alreadyAdded);
    } else {
        facilityTableView_->setNeedAddInfo(infoItem);
        // The facility goes after the last row: a list holding only the start row gives row 1.
        facilityTableView_->commitEditingStyle(
            *facilityTableView_, platform::TableViewCellEditingStyle::Insert,
            platform::IndexPath::forRow(int(facilityTableView_->dataArray().size()), 0));
    }
}

void RouteBuilderViewController::didSelectShowMoreWithTableView(SearchRouteTableView& tableView)
{
    (void)tableView;
    // Asks for the whole floor's facilities, appended to those listed.
    searchFacilities(true);
}

// ---- the keyboard ----

void RouteBuilderViewController::addKeyboard()
{
    platform::observeKeyboard(sharedAs<RouteBuilderViewController>(), &RouteBuilderViewController::onKeyboardShow,
                              &RouteBuilderViewController::onKeyboardHide);
}

void RouteBuilderViewController::removeKeyboard() { platform::stopObservingKeyboard(this); }

void RouteBuilderViewController::onKeyboardShow(const QRectF& keyboardBounds)
{
    platform::EdgeInsets insets = srTableView_->contentInset();
    // The bottom inset is set to the keyboard's height, so the last suggestions can scroll above
    // it.
    insets.bottom = keyboardBounds.height();
    srTableView_->setContentInset(insets);
}

// Resets all four insets, not only the bottom one.
void RouteBuilderViewController::onKeyboardHide() { srTableView_->setContentInset(platform::EdgeInsets{}); }
