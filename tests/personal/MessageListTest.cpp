// The message list: one row of title over content per message, whatever the
// list holds.
#include "PersonalScreenTest.h"

#include "personal/MessageList.h"

namespace {

// Builds a shared message item; a null title or content leaves that field unset, so the cases can
// hold items with only a title, only a content, or neither.
MessageItemPtr message(const char* title, const char* content)
{
    auto item = std::make_shared<MessageItem>();
    if (title)
        item->setTitle(QString::fromUtf8(title));
    if (content)
        item->setContent(QString::fromUtf8(content));
    return item;
}

QString textOf(platform::TableView& table, int row, int tag)
{
    auto cell = table.cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0));
    auto label = cell ? std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(tag)) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

using MessageListTest = PersonalScreenTest;

TEST_F(MessageListTest, RowsShowTitleOverContentAndEmptyEntriesShowEmptyRows)
{
    const auto notice = message("闭馆通知", "本馆周一闭馆，请合理安排参观时间。");
    const auto talk = message("恐龙厅", "恐龙厅今天下午三点有讲解，欢迎参加。");
    // More rows than the table shows at once, so that the last ones are
    // reused cells that showed a full message before.
    QList<MessageItemPtr> mixed{notice, talk, notice, talk, notice};
    // Nine entries in all: five full messages, then a null entry, one with content only, one with
    // a title only, and one with neither; every missing part is expected to show as empty text.
    mixed << nullptr << message(nullptr, "只有内容") << message("只有标题", nullptr) << message(nullptr, nullptr);

    const struct {
        const char* name;
        QList<MessageItemPtr> messages;
    } cases[] = {
        {"two messages", {notice, talk}},
        {"no messages", {}},
        {"missing messages, titles and contents", mixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame is 463 high and rows are 117 high, so about four rows (463 / 117 ≈ 3.96) fit
        // at once; the nine-entry case makes the table scroll and reuse cells.
        auto screen = std::make_shared<MessageList>(platform::TableViewStyle::Plain, c.messages);
        attach(screen, QRectF(0, 305, 754, 463));
        clock.advance(0.1);
        auto& table = *screen->tableView();
        EXPECT_EQ(table.separatorStyle(), platform::TableViewCellSeparatorStyle::None);
        EXPECT_EQ(table.backgroundColor().alpha(), 0);
        ASSERT_EQ(table.numberOfSections(), 1);
        // Each entry, a null one included, must get its own row in the single section.
        ASSERT_EQ(table.numberOfRowsInSection(0), c.messages.size());
        for (int row = 0; row < c.messages.size(); ++row) {
            SCOPED_TRACE(row);
            const auto path = platform::IndexPath::forRow(row, 0);
            // Scrolls without animation so the row has a laid-out cell before its labels are read.
            table.scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::None, false);
            clock.advance(0.1);
            const MessageItemPtr& shown = c.messages[row];
            EXPECT_EQ(textOf(table, row, 1), shown ? shown->title() : QString());
            EXPECT_EQ(textOf(table, row, 2), shown ? shown->content() : QString());
            // Rows are stacked with no gaps, e.g. row 3 starts at 3 × 117 = 351.
            EXPECT_EQ(table.rectForRowAtIndexPath(path).top(), 117 * row);
            EXPECT_EQ(table.rectForRowAtIndexPath(path).height(), 117);
            if (auto cell = table.cellForRowAtIndexPath(path)) {
                EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);
            }
        }
        // Only the two-message case is photographed, so the picture depends on nothing scrolled.
        if (c.messages.size() == 2)
            snapshot(QStringLiteral("MessageList.png"));

        // A tap on a row opens nothing.
        if (!c.messages.isEmpty()) {
            const auto top = navigation->topViewController();
            auto first = table.cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0));
            // After the loop has scrolled to the last row, row 0 may be off screen with no cell,
            // so the table is scrolled back first.
            if (!first) {
                table.scrollToRowAtIndexPath(platform::IndexPath::forRow(0, 0), platform::TableViewScrollPosition::None,
                                             false);
                clock.advance(0.1);
                first = table.cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0));
            }
            ASSERT_TRUE(first);
            testsupport::tap(*first);
            clock.advance(0.5);
            // An unchanged top controller and nothing presented over it show that the tap opened
            // nothing.
            EXPECT_EQ(navigation->topViewController(), top);
            EXPECT_FALSE(top->presentedViewController());
        }
        // Pops back to the root so the next case gets a fresh host from attach.
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(0.5);
    }
}

} // namespace
