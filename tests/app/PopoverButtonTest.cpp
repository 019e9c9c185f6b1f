/*
 * Checks PopoverButton, a button that opens a popover list of its data strings and reports the
 * chosen string to a delegate. The fixture places the button inside a header view inside a key
 * window, so that taps and window coordinates work. It also attaches a RecordingChoice that keeps
 * every item it is told about. A VirtualClock lets tests move past the popover's fade without real
 * waiting. Tests open or close the list either by tapping or by calling clickBtn directly, and
 * choices arrive through a tapped row or through didSelectContentForItem.
 */
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "app/PopoverButton.h"

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/TableViewCell.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

// Appends each reported item in order, so tests can check both the item chosen and that nothing
// was reported.
class RecordingChoice : public PopoverButtonDelegate {
public:
    void didSelectPopoverButtonForItem(const QString& item) override { items.push_back(item); }
    std::vector<QString> items;
};

class PopoverButtonTest : public ::testing::Test {
protected:
    // The button's frame starts at (100, 50) inside a header placed at y = 100. In the window the
    // button therefore spans y = 150 to 190, which the popover placement check relies on.
    void SetUp() override
    {
        window.makeKeyAndVisible();
        window.addSubview(header);
        button = PopoverButton::create(QRectF(100, 50, 160, 40), QStringLiteral("全部"), data);
        header->addSubview(button);
        button->setDelegate(chooser);
    }

    // Declared first, so the clock is set up before the window and views are built and torn down
    // after them.
    testsupport::VirtualClock clock;
    platform::Window window;
    std::shared_ptr<platform::View> header = std::make_shared<platform::View>(QRectF(0, 100, 1024, 200));
    // The first entry equals the button's title, and the list opens with row 0 selected.
    const QStringList data{QStringLiteral("全部"), QStringLiteral("电影"), QStringLiteral("活动")};
    std::shared_ptr<PopoverButton> button;
    std::shared_ptr<RecordingChoice> chooser = std::make_shared<RecordingChoice>();
};

} // namespace

// The Normal and Selected states differ in title colour and background image. The button shares
// its data with the list's content controller.
TEST_F(PopoverButtonTest, LooksLikeADropDown)
{
    using platform::ControlState;
    EXPECT_EQ(button->titleForState(ControlState::Normal), QStringLiteral("全部"));
    EXPECT_EQ(button->titleColorForState(ControlState::Normal), QColor(Qt::white));
    EXPECT_EQ(button->titleColorForState(ControlState::Selected), QColor(Qt::lightGray));
    EXPECT_EQ(button->titleLabel()->font().fontName(), QStringLiteral("STHeitiSC-Light"));
    EXPECT_DOUBLE_EQ(button->titleLabel()->font().pointSize(), 20);
    EXPECT_EQ(button->dataArray(), data);
    EXPECT_FALSE(button->backgroundImageForState(ControlState::Normal).isNull());
    EXPECT_FALSE(button->backgroundImageForState(ControlState::Selected).isNull());
    EXPECT_NE(button->backgroundImageForState(ControlState::Normal),
              button->backgroundImageForState(ControlState::Selected));
    EXPECT_EQ(button->contentViewController()->dataArray(), data);
    // The cast turns the button into the PopoverControllerDelegate pointer that the popover
    // stores, so the two pointers can be compared.
    EXPECT_EQ(button->popover()->delegate(), static_cast<platform::PopoverControllerDelegate*>(button.get()));
}

// The list is 140 wide and 3 rows of 44 less 1 high, which is 131. It opens with its arrow up, and
// its top is at or below the button's bottom once the button's bounds are converted with a null
// target view.
TEST_F(PopoverButtonTest, TapOpensTheListUnderTheButtonAndASecondTapClosesIt)
{
    testsupport::tap(*button);
    ASSERT_TRUE(button->popover()->isPopoverVisible());
    EXPECT_EQ(button->popover()->popoverContentSize(), QSizeF(140, 3 * 44 - 1));
    EXPECT_EQ(button->popover()->popoverArrowDirection(), platform::PopoverArrowDirection::Up);
    const QRectF buttonInWindow = button->convertRect(button->bounds(), nullptr);
    EXPECT_GE(button->popover()->popoverFrame().top(), buttonInWindow.bottom());
    // The popover's own background is transparent, so only the table's green shows.
    EXPECT_EQ(button->popover()->backgroundView()->backgroundColor(), QColor(Qt::transparent));

    // The second press goes through clickBtn rather than a tap. Because no row was chosen, the
    // delegate hears nothing once the fade ends.
    button->clickBtn();
    // The extra 0.1 s puts the clock past the end of the fade, not exactly on it.
    clock.advance(platform::PopoverController::kFadeDuration + 0.1);
    EXPECT_FALSE(button->popover()->isPopoverVisible());
    EXPECT_TRUE(chooser->items.empty());
}

// Row 0 is selected as soon as the list opens, and every row is 44 high. All cells share one reuse
// identifier and show their text centred in white. A selected cell shows a lighter green than the
// table's background.
TEST_F(PopoverButtonTest, ListRowsAreGreenCentredAndStartOnTheFirstChoice)
{
    button->clickBtn();
    auto list = button->contentViewController();
    auto table = list->tableView();
    EXPECT_EQ(table->backgroundColor(), QColor(92, 122, 59));
    EXPECT_EQ(table->separatorStyle(), platform::TableViewCellSeparatorStyle::None);
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->indexPathForSelectedRow(), platform::IndexPath::forRow(0, 0));
    EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(platform::IndexPath::forRow(1, 0)).height(), 44);

    // Row 2 must carry the third data string.
    auto cell = table->cellForRowAtIndexPath(platform::IndexPath::forRow(2, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("CellIdentifier"));
    EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("活动"));
    EXPECT_EQ(cell->textLabel()->textAlignment(), platform::TextAlignment::Center);
    EXPECT_EQ(cell->textLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(cell->textLabel()->font().fontName(), QStringLiteral("STHeitiSC-Light"));
    EXPECT_DOUBLE_EQ(cell->textLabel()->font().pointSize(), 16);
    ASSERT_NE(cell->selectedBackgroundView(), nullptr);
    EXPECT_EQ(cell->selectedBackgroundView()->backgroundColor(), QColor(124, 149, 99));
}

TEST_F(PopoverButtonTest, ChoosingARowClosesTheListAndTellsTheDelegate)
{
    button->clickBtn();
    // The opening fade is allowed to finish before the row is tapped.
    clock.advance(platform::PopoverController::kFadeDuration + 0.1);
    auto table = button->contentViewController()->tableView();
    auto cell = table->cellForRowAtIndexPath(platform::IndexPath::forRow(1, 0));
    ASSERT_NE(cell, nullptr);
    testsupport::tap(*cell);
    clock.advance(platform::PopoverController::kFadeDuration + 0.1);
    // Tapping row 1 reports its string exactly once, keeps it as selectedItem and closes the
    // popover.
    EXPECT_EQ(chooser->items, std::vector<QString>{QStringLiteral("电影")});
    EXPECT_EQ(button->selectedItem(), QStringLiteral("电影"));
    EXPECT_FALSE(button->popover()->isPopoverVisible());
}

TEST_F(PopoverButtonTest, ChoiceWithoutADelegateIsStillKept)
{
    // The cast gives the null a delegate pointer type. The choice is still stored in selectedItem,
    // and the earlier delegate is no longer told.
    button->setDelegate(static_cast<PopoverButtonDelegate*>(nullptr));
    button->didSelectContentForItem(QStringLiteral("活动"));
    EXPECT_EQ(button->selectedItem(), QStringLiteral("活动"));
    EXPECT_TRUE(chooser->items.empty());
}

// With no data the list is 140 wide and 0 high, so the height is not 0 rows of 44 less 1. No row
// is selected, and a tap opens the list without reporting anything.
TEST_F(PopoverButtonTest, AnEmptyListHasNoHeightAndNoChoice)
{
    auto empty = PopoverButton::create(QRectF(300, 50, 160, 40), QStringLiteral("全部"), {});
    header->addSubview(empty);
    empty->setDelegate(chooser);
    testsupport::tap(*empty);
    EXPECT_EQ(empty->contentViewController()->preferredContentSize(), QSizeF(140, 0));
    EXPECT_EQ(empty->contentViewController()->tableView()->indexPathForSelectedRow(), std::nullopt);
    EXPECT_TRUE(chooser->items.empty());
}
