/*
 * Builds the keyword search screen: a clipped content area on the left holds the not-found notice,
 * the suggestion list and, once loaded, the result child screen, and a scrolling column on the
 * right holds the title, field and search button. Each edit of the field requests matching
 * exhibits and slides the suggestions in. The button, the return key or a chosen suggestion
 * fetches that exhibit's detail and attaches a ResultViewController below the list. Requests are
 * kept in requestKeyword_ and requestDetail_, and each is cancelled before it is replaced and when
 * the screen disappears; request callbacks hold the screen only weakly.
 */
#include "exhibits/VisualSearchViewController.h"

#include "exhibits/ExhibitsCommon.h"
#include "exhibits/ResultViewController.h"

#include "app/CustomNavigationController.h"
#include "app/PublicMethod.h"
#include "service/DataManager.h"

#include "platform/Font.h"
#include "platform/KeyboardObservation.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"
#include "platform/TableViewCell.h"

namespace {

// Below the root navigation's top bar: the result area on the left with the
// suggestions at its right edge (shifted out of the clipping area to hide),
// the search field and button in the column on the right.
struct VisualSearchViewControllerStyle {
    QColor background{236, 236, 236};
    // The content area starts 110 points down and takes the left 754 points; the search column at
    // 173 takes the remaining 270, so together they span 1024.
    QRectF contentView{0, 110, 754, 658};
    QColor content{226, 221, 212}; // the white circle of the result shows on it
    // The result's frame inside the content area, lifted 6 points above its top.
    QRectF result{0, -6, 754, 658};
    // Below where the top bar's area icon hangs when it shows (over the map),
    // 36 points into the content's top between x 476 and 548.
    QRectF tipTableView{484, 36, 270, 622};
    double listSlide = 0.25; // seconds
    // Added to the list's width when hiding: a 270-wide list moves 272 to the right, so its left
    // edge lands at 484 + 272 = 756, past the content's 754-point clip.
    double listGap = 2;
    QSizeF listHeader{270, 42};
    QRectF listTitle{14, 20, 250, 22};
    QString listTitleText = QStringLiteral("你是否想找");
    platform::Font listFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QColor listTitleColour{255, 132, 20};
    QColor rowColour = QColor::fromRgbF(0.4, 0.4, 0.4);
    QString cellIdentifier = QStringLiteral("Cell");

    QRectF noFoundView{0, 0, 754, 658};
    QRectF noFoundLabel{0, 290, 754, 40};
    QString noFoundText = QStringLiteral("未找到相关展品");
    platform::Font noFoundFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 22);
    QColor noFoundColour{153, 153, 153};
    double noFoundFade = 0.25;

    // Same top and height as the content area, placed right after it.
    QRectF searchSV{754, 110, 270, 658};
    QColor searchArea = Qt::white;
    QRectF searchTitle{20, 150, 230, 30};
    QString searchTitleText = QStringLiteral("藏品零距离");
    platform::Font searchTitleFont = platform::Font::fontWithName(platform::facenames::kHeitiSCMedium, 24);
    QColor searchTitleColour{51, 51, 51};
    QRectF searchTextField{20, 200, 230, 44};
    QString placeholder = QStringLiteral("输入展品名称");
    platform::Font fieldFont = platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18);
    QRectF searchBt{20, 260, 230, 44};
    QString searchTitleOfButton = QStringLiteral("搜索");
    QColor accent{255, 132, 20};
    double corner = 6;
    // How far the search column scrolls up while the keyboard is shown, so the field and button
    // stay above it.
    QPointF keyboardOffset{0, 74};
};

// Built once on first use; every method reads this one shared instance.
const VisualSearchViewControllerStyle& visualSearchViewControllerStyle()
{
    static const VisualSearchViewControllerStyle s;
    return s;
}

} // namespace

VisualSearchViewController::VisualSearchViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

VisualSearchViewController::~VisualSearchViewController()
{
    // Drops any notification observations registered under this object before it goes away.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void VisualSearchViewController::viewDidLoad()
{
    view()->setBackgroundColor(visualSearchViewControllerStyle().background);
    // The content must be built first: the table registration and the hiding below both use
    // tipTableView_, which is created there.
    buildContent();
    buildSearchArea();

    tipTableView_->registerClass<platform::TableViewCell>(visualSearchViewControllerStyle().cellIdentifier);
    // Always scrollable, so that the keyboard can push the field up.
    searchSV_->setContentSize(QSizeF(0, searchSV_->frame().height() + 1));
    // Starts with the list slid out of the clip, with no animation.
    hideTipListWithAnimaition(false);
    noFoundView_->setAlpha(0);

    // A record that cannot be read, or has no id, opens the search empty.
    const ExhibitItemPtr last = ExhibitItem::visualSearchExhibitItem();
    if (last && !last->sid().isNil())
        addResultWithExhibitItem(last);
}

void VisualSearchViewController::buildContent()
{
    const VisualSearchViewControllerStyle& s = visualSearchViewControllerStyle();
    contentView_ = std::make_shared<platform::View>(s.contentView);
    contentView_->setBackgroundColor(s.content);
    // Clipping is what hides the list once it is translated past the right edge.
    contentView_->setClipsToBounds(true);
    view()->addSubview(contentView_);

    noFoundView_ = std::make_shared<platform::View>(s.noFoundView);
    // The notice never takes touches, so it cannot block taps on the views beneath it.
    noFoundView_->setUserInteractionEnabled(false);
    auto noFound = std::make_shared<platform::Label>(s.noFoundLabel);
    noFound->setText(s.noFoundText);
    noFound->setFont(s.noFoundFont);
    noFound->setTextColor(s.noFoundColour);
    noFound->setTextAlignment(platform::TextAlignment::Center);
    noFoundView_->addSubview(noFound);
    contentView_->addSubview(noFoundView_);

    tipTableView_ = std::make_shared<platform::TableView>(s.tipTableView);
    // heightForHeaderInSection reads this value back from the table.
    tipTableView_->setSectionHeaderHeight(s.listHeader.height());
    tipTableView_->setBackgroundColor(Qt::white);
    // The table asks this controller for its rows and header, and reports row taps to it.
    tipTableView_->setDataSource(this);
    tipTableView_->setDelegate(this);
    contentView_->addSubview(tipTableView_);
}

void VisualSearchViewController::buildSearchArea()
{
    const VisualSearchViewControllerStyle& s = visualSearchViewControllerStyle();
    searchSV_ = std::make_shared<platform::ScrollView>(s.searchSV);
    searchSV_->setBackgroundColor(s.searchArea);
    view()->addSubview(searchSV_);

    auto title = std::make_shared<platform::Label>(s.searchTitle);
    title->setText(s.searchTitleText);
    title->setFont(s.searchTitleFont);
    title->setTextColor(s.searchTitleColour);
    title->setTextAlignment(platform::TextAlignment::Center);
    searchSV_->addSubview(title);

    searchTextField_ = std::make_shared<platform::TextField>(s.searchTextField);
    searchTextField_->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    searchTextField_->setFont(s.fieldFont);
    searchTextField_->setPlaceholder(s.placeholder);
    searchTextField_->setReturnKeyType(platform::ReturnKeyType::Search);
    searchTextField_->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
    // Makes textFieldShouldReturn run when the return key is pressed; the target below is called
    // on every edit of the text.
    searchTextField_->setDelegate(this);
    searchTextField_->addTarget(
        weak_from_this(), platform::ControlEvent::EditingChanged,
        [this](platform::Control& sender) { onSearchKeyChange(static_cast<platform::TextField&>(sender)); });
    searchSV_->addSubview(searchTextField_);

    searchBt_ = std::make_shared<platform::Button>(s.searchBt);
    searchBt_->setTitle(s.searchTitleOfButton);
    searchBt_->setTitleColor(Qt::white);
    searchBt_->titleLabel()->setFont(s.fieldFont);
    searchBt_->setBackgroundColor(s.accent);
    searchBt_->setCornerRadius(s.corner);
    searchBt_->addTarget(weak_from_this(), platform::ControlEvent::TouchUpInside,
                         [this](platform::Control&) { onSearchBt(); });
    searchSV_->addSubview(searchBt_);
}

void VisualSearchViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // The back button is installed again on each appearance, and the keyboard is observed only
    // while the screen is shown; removeKeyboard balances this call.
    configNavigationBar();
    addKeyboard();
}

void VisualSearchViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    removeKeyboard();
}

void VisualSearchViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    // The result stays as it is for the visitor's return.
    exhibits::cancelRequest(requestDetail_);
    // A pending keyword search or detail load is stopped, so no callback changes the screen while
    // it is away.
    exhibits::cancelRequest(requestKeyword_);
}

void VisualSearchViewController::configNavigationBar()
{
    CustomNavigationController::installBarButton(*this, platform::BarButtonStyle::Back, [this] { onMenuBt(); });
}

void VisualSearchViewController::onMenuBt()
{
    // Without a navigation controller nothing happens.
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void VisualSearchViewController::onSearchKeyChange(platform::TextField& sender)
{
    const QString text = sender.text();
    // Repeated text is ignored; the first edit always passes because currentKey_ starts empty.
    if (currentKey_ && *currentKey_ == text)
        return;
    currentKey_ = text;
    // Clearing the field empties the suggestions and slides the list away instead of searching.
    if (text.isEmpty()) {
        tips_.clear();
        hideTipListWithAnimaition(true);
        return;
    }
    // Only the latest keystroke's request is kept, so an older answer cannot replace the
    // suggestions.
    exhibits::cancelRequest(requestKeyword_);
    const std::weak_ptr<VisualSearchViewController> weak = sharedAs<VisualSearchViewController>();
    requestKeyword_ = DataManager::loadExhibitWithKeyword(text, [weak](QList<ExhibitItemPtr> exhibits, bool ok) {
        auto self = weak.lock();
        // A failed or empty answer keeps the suggestions shown.
        if (!self || !ok || exhibits.isEmpty())
            return;
        self->tips_ = exhibits;
        self->showTipList();
        self->tipTableView_->reloadData();
    });
    // No progress indicator while typing, and the answers may be served from the cache.
    requestKeyword_->setShowHUD(false);
    requestKeyword_->setCache(true);
    requestKeyword_->startAsynchronous();
}

void VisualSearchViewController::onSearchBt()
{
    const QString text = searchTextField_->text();
    // An empty field does nothing, and the keyboard stays up.
    if (text.isEmpty())
        return;
    searchTextField_->resignFirstResponder();
    exhibits::cancelRequest(requestKeyword_);
    const std::weak_ptr<VisualSearchViewController> weak = sharedAs<VisualSearchViewController>();
    // The watch lets the callback tell that its request was cancelled, so a stopped search shows
    // neither a result nor the not-found notice.
    const exhibits::CancelWatch watch;
    requestKeyword_ =
        watch.watch(DataManager::loadExhibitWithKeyword(text, [weak, watch](QList<ExhibitItemPtr> exhibits, bool ok) {
            auto self = weak.lock();
            if (!self || watch.cancelled())
                return;
            // Only the first exhibit found is shown.
            if (ok && !exhibits.isEmpty())
                self->addResultWithExhibitItem(exhibits.first());
            else
                self->showNoFound();
        }));
    // The progress indicator covers only the content area and leaves the search column free.
    requestKeyword_->setHudSuperView(contentView_);
    requestKeyword_->setCache(true);
    requestKeyword_->startAsynchronous();
}

bool VisualSearchViewController::textFieldShouldReturn(platform::TextField& textField)
{
    (void)textField;
    // The return key acts exactly like the search button.
    onSearchBt();
    return true;
}

int VisualSearchViewController::numberOfSectionsInTableView(platform::TableView& tableView)
{
    (void)tableView;
    return 1;
}

int VisualSearchViewController::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    // One row per suggestion, all in the single section.
    return int(tips_.size());
}

std::shared_ptr<platform::TableViewCell>
VisualSearchViewController::cellForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    const VisualSearchViewControllerStyle& s = visualSearchViewControllerStyle();
    auto cell = tableView.dequeueReusableCell(s.cellIdentifier, indexPath);
    auto label = cell->textLabel();
    label->setFont(s.listFont);
    label->setTextColor(s.rowColour);
    // A row past the end of the list gets empty text rather than reading out of range.
    label->setText(indexPath.row < tips_.size() ? tips_[indexPath.row]->name() : QString());
    return cell;
}

std::shared_ptr<platform::View> VisualSearchViewController::viewForHeaderInSection(platform::TableView& tableView,
                                                                                   int section)
{
    (void)tableView;
    (void)section;
    const VisualSearchViewControllerStyle& s = visualSearchViewControllerStyle();
    // A new header is built on every call, sized by the style's header size.
    auto header = std::make_shared<platform::View>(QRectF(QPointF(0, 0), s.listHeader));
    header->setBackgroundColor(Qt::white);
    auto title = std::make_shared<platform::Label>(s.listTitle);
    title->setText(s.listTitleText);
    title->setFont(s.listFont);
    title->setTextColor(s.listTitleColour);
    header->addSubview(title);
    return header;
}

double VisualSearchViewController::heightForHeaderInSection(platform::TableView& tableView, int section)
{
    (void)section;
    return tableView.sectionHeaderHeight();
}

void VisualSearchViewController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                         const platform::IndexPath& indexPath)
{
    (void)tableView;
    // A tap on a row that no longer has a suggestion is ignored.
    if (indexPath.row >= tips_.size())
        return;
    const ExhibitItemPtr chosen = tips_[indexPath.row];
    searchTextField_->resignFirstResponder();
    // The field takes the chosen name before the result is loaded for that exhibit.
    searchTextField_->setText(chosen->name());
    addResultWithExhibitItem(chosen);
}

void VisualSearchViewController::showTipList()
{
    auto list = tipTableView_;
    // The identity transform puts the list back at its frame, x 484 in the content area.
    platform::View::animate(visualSearchViewControllerStyle().listSlide, [list] { list->setTransform(QTransform()); });
}

void VisualSearchViewController::hideTipListWithAnimaition(bool animated)
{
    auto list = tipTableView_;
    // Out of the clipping content area by the list's own width and a little.
    const QTransform aside =
        QTransform::fromTranslate(list->bounds().width() + visualSearchViewControllerStyle().listGap, 0);
    // Duration 0 applies the offset at once; it is used for the first hide in viewDidLoad.
    platform::View::animate(animated ? visualSearchViewControllerStyle().listSlide : 0,
                            [list, aside] { list->setTransform(aside); });
}

void VisualSearchViewController::showNoFound()
{
    hideTipListWithAnimaition(true);
    auto noFound = noFoundView_;
    // The result on screen when the fade begins is captured, and only that one is faded and later
    // removed.
    const std::shared_ptr<ResultViewController> fading = resultVC_;
    auto result = fading ? fading->view() : nullptr;
    const std::weak_ptr<VisualSearchViewController> weak = sharedAs<VisualSearchViewController>();
    platform::View::animate(
        visualSearchViewControllerStyle().noFoundFade,
        [noFound, result] {
            noFound->setAlpha(1);
            if (result)
                result->setAlpha(0);
        },
        [weak, fading](bool) {
            auto self = weak.lock();
            // A result that came meanwhile stays.
            if (self && fading && self->resultVC_ == fading)
                self->removeResultVC();
        });
}

void VisualSearchViewController::hideNoFound()
{
    auto noFound = noFoundView_;
    platform::View::animate(visualSearchViewControllerStyle().noFoundFade, [noFound] { noFound->setAlpha(0); });
}

void VisualSearchViewController::addResultWithExhibitItem(const ExhibitItemPtr& item)
{
    // Clears the notice, the list and any old result before the new detail is requested, so only
    // one result exists at a time.
    hideNoFound();
    hideTipListWithAnimaition(true);
    removeResultVC();

    exhibits::cancelRequest(requestDetail_);
    const std::weak_ptr<VisualSearchViewController> weak = sharedAs<VisualSearchViewController>();
    requestDetail_ = DataManager::loadExhibitDetailWithExhibit(item, [weak](ExhibitItemPtr detail, bool ok) {
        auto self = weak.lock();
        // A failed or empty detail leaves the content area empty, and the not-found notice is not
        // shown.
        if (!self || !ok || !detail)
            return;
        auto result = std::make_shared<ResultViewController>(detail);
        // The frame is set before the view is inserted, so it appears in place.
        result->view()->setFrame(visualSearchViewControllerStyle().result);
        self->resultVC_ = result;
        self->addChildViewController(result);
        // Inserted below the list, so suggestions slide in over the result.
        self->contentView_->insertSubviewBelow(result->view(), self->tipTableView_.get());
        // Child screen order: addChildViewController, add the view, then
        // didMoveToParentViewController; removeResultVC undoes these steps in reverse.
        result->didMoveToParentViewController(self.get());
        // The callback holds the screen weakly, so the result does not keep its host alive.
        result->setOnLocateBt([weak](InfoItemPtr position) {
            if (auto self = weak.lock())
                self->locate(position);
        });
    });
    requestDetail_->setCache(true);
    requestDetail_->startAsynchronous();
}

void VisualSearchViewController::removeResultVC()
{
    // resultVC_ is cleared first, so a second call while detaching finds nothing and returns.
    auto result = std::exchange(resultVC_, nullptr);
    if (!result)
        return;
    result->willMoveToParentViewController(nullptr);
    result->view()->removeFromSuperview();
    result->removeFromParentViewController();
}

void VisualSearchViewController::locate(const InfoItemPtr& item)
{
    // Without a handler or a position the screen stays open.
    if (!onLocate_ || !item)
        return;
    onLocate_(item);
    // The position is handed over first, then the screen pops itself.
    onMenuBt();
}

void VisualSearchViewController::addKeyboard()
{
    // Keyboard show and hide are routed to the two handlers below until stopObservingKeyboard is
    // called.
    platform::observeKeyboard(sharedAs<VisualSearchViewController>(), &VisualSearchViewController::onKeyboardShow,
                              &VisualSearchViewController::onKeyboardHide);
}

void VisualSearchViewController::removeKeyboard() { platform::stopObservingKeyboard(this); }

void VisualSearchViewController::onKeyboardShow(const QRectF& keyboardBounds)
{
    // The bottom inset equals the keyboard's height, so the last suggestions can scroll above the
    // keyboard.
    tipTableView_->setContentInset({0, 0, keyboardBounds.height(), 0});
    searchSV_->setContentOffset(visualSearchViewControllerStyle().keyboardOffset, true);
}

void VisualSearchViewController::onKeyboardHide()
{
    // Both the inset and the column offset return to zero.
    tipTableView_->setContentInset({});
    searchSV_->setContentOffset(QPointF(0, 0), true);
}
