/*
 * Shows a list of messages as fixed-height rows, each a title over up to three lines of content.
 * MessageCell builds its two labels once and sizes them to the cell's width at each layout. The
 * controller registers that cell in viewDidLoad and fills the labels, found by tag, for each row.
 */
#include "personal/MessageList.h"

#include "personal/PersonalLook.h"

#include <algorithm>

namespace {

// A row of the "MessageCell" layout, in points; the labels span the row's
// width less the margins.
struct MessageListStyle {
    // Content ends at 106 (44 + 62), leaving 11 points at the bottom of the 117-point row.
    double rowHeight = 117;
    QString reuseIdentifier = QStringLiteral("Cell");
    double margin = 20;
    double titleTop = 12;
    double titleHeight = 28;
    double titleFont = 18;
    QColor titleColour{51, 51, 51};
    double contentTop = 44;
    double contentHeight = 62;
    double contentFont = 15;
    QColor contentColour{120, 120, 120};
    // Longer content is cut at the end of the third line.
    int contentLines = 3;
};

const MessageListStyle& look()
{
    static const MessageListStyle s;
    return s;
}

enum MessageTag { MessageTitleTag = 1, ContentTag = 2 };

class MessageCell : public platform::TableViewCell {
public:
    explicit MessageCell(const QString& reuseIdentifier)
        : platform::TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier)
    {
        const MessageListStyle& s = look();
        // Labels start with empty frames because the width is known only at layout.
        title_ = personallook::makeLabel({}, s.titleFont, s.titleColour);
        title_->setTag(MessageTitleTag);
        contentView()->addSubview(title_);
        content_ = personallook::makeLabel({}, s.contentFont, s.contentColour);
        content_->setTag(ContentTag);
        content_->setNumberOfLines(s.contentLines);
        content_->setLineBreakMode(platform::LineBreakMode::TruncateTail);
        contentView()->addSubview(content_);
    }

    void layoutSubviews() override
    {
        platform::TableViewCell::layoutSubviews();
        const MessageListStyle& s = look();
        // A 375-point row gives 335-point labels; a row narrower than 40 gives width 0 instead of
        // a negative width.
        const double width = std::max(0.0, contentView()->bounds().width() - 2 * s.margin);
        title_->setFrame(QRectF(s.margin, s.titleTop, width, s.titleHeight));
        content_->setFrame(QRectF(s.margin, s.contentTop, width, s.contentHeight));
    }

private:
    std::shared_ptr<platform::Label> title_;
    std::shared_ptr<platform::Label> content_;
};

} // namespace

MessageList::MessageList(platform::TableViewStyle style, QList<MessageItemPtr> messages)
    : platform::TableViewController(style)
    , datas_(std::move(messages))
{}

void MessageList::viewDidLoad()
{
    auto table = tableView();
    table->registerCell(look().reuseIdentifier,
                        [](const QString& identifier) { return std::make_shared<MessageCell>(identifier); });
    // Rows are drawn without separators, on a transparent table.
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(Qt::transparent);
}

int MessageList::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    // One row per message, in the order given at construction.
    return int(datas_.size());
}

double MessageList::heightForRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    (void)indexPath;
    return look().rowHeight;
}

std::shared_ptr<platform::TableViewCell> MessageList::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                            const platform::IndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCell(look().reuseIdentifier, indexPath);
    if (!cell)
        return cell;
    // Rows are not highlighted when touched.
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    // A missing message is an empty row: a reused cell must not keep the
    // texts of the row it showed before.
    const MessageItemPtr message = datas_.value(indexPath.row);
    std::static_pointer_cast<platform::Label>(cell->viewWithTag(MessageTitleTag))
        ->setText(message ? message->title() : QString());
    std::static_pointer_cast<platform::Label>(cell->viewWithTag(ContentTag))
        ->setText(message ? message->content() : QString());
    return cell;
}
