// The message list: one row of title over content per message.
#include "PersonalScreenTest.h"

#include "personal/MessageList.h"

namespace {

QString textOf(platform::TableView& table, int row, int tag)
{
    auto cell = table.cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0));
    return cell ? std::static_pointer_cast<platform::Label>(cell->viewWithTag(tag))->text() : QStringLiteral("<none>");
}

using MessageListTest = PersonalScreenTest;

TEST_F(MessageListTest, RowsShowTitleOverContent)
{
    QList<MessageItemPtr> messages;
    for (const auto& [title, content] : {std::pair{"闭馆通知", "本馆周一闭馆，请合理安排参观时间。"},
                                         std::pair{"恐龙厅", "恐龙厅今天下午三点有讲解，欢迎参加。"}}) {
        auto message = std::make_shared<MessageItem>();
        message->setTitle(QString::fromUtf8(title));
        message->setContent(QString::fromUtf8(content));
        messages << message;
    }
    for (const auto& list : {messages, QList<MessageItemPtr>()}) {
        SCOPED_TRACE(list.size());
        auto screen = std::make_shared<MessageList>(platform::TableViewStyle::Plain, list);
        attach(screen, QRectF(0, 305, 754, 463));
        clock.advance(0.1);
        auto& table = *screen->tableView();
        EXPECT_EQ(table.separatorStyle(), platform::TableViewCellSeparatorStyle::None);
        ASSERT_EQ(table.numberOfRowsInSection(0), list.size());
        for (int row = 0; row < list.size(); ++row) {
            EXPECT_EQ(textOf(table, row, 1), list[row]->title());
            EXPECT_EQ(textOf(table, row, 2), list[row]->content());
            EXPECT_EQ(table.rectForRowAtIndexPath(platform::IndexPath::forRow(row, 0)).top(), 117 * row);
        }
        if (!list.isEmpty())
            snapshot(QStringLiteral("MessageList.png"));
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(0.5);
    }
}

} // namespace
