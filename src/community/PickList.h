/*
 * Provides the base for short popover pick lists, templated over the item type. A subclass passes
 * the table style, colour and alignment to the constructor, names each item through `titleOf`, and
 * fills the rows with `setDatas`. Each cell is dequeued under "Cell" and painted in the list's
 * colour. A tap hands the row's item to `onSelect_`.
 */
#pragma once

#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/TableViewController.h"
#include "platform/TextLayout.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A short list of names shown as a popover's content (expert subjects,
// experts, complaint catalogs): white names on one colour, rows 45 points
// high; a tapped row goes to `onSelect`. The list never closes its popover:
// its host does.
template <class Item> class PickList : public platform::TableViewController {
public:
    using ItemPtr = std::shared_ptr<Item>;

    // Set as the table's fixed row height in `viewDidLoad`.
    static constexpr double kRowHeight = 45;

    const QList<ItemPtr>& datas() const { return datas_; }
    std::function<void(ItemPtr)> onSelect() const { return onSelect_; }
    void setOnSelect(std::function<void(ItemPtr)> onSelect) { onSelect_ = std::move(onSelect); }

    // platform::ViewController
    void viewDidLoad() override
    {
        auto table = tableView();
        // The table and each cell both take `colour_`, so rows and empty space match.
        table->setBackgroundColor(colour_);
        table->setOpaque(true);
        // `cellForRowAtIndexPath` dequeues under this same identifier.
        table->registerClass<platform::TableViewCell>(QStringLiteral("Cell"));
        table->setRowHeight(kRowHeight);
    }

    // platform::TableViewDataSource / TableViewDelegate
    int numberOfRowsInSection(platform::TableView& tableView, int section) override
    {
        (void)tableView;
        (void)section;
        return int(datas_.size());
    }
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override
    {
        auto cell = tableView.dequeueReusableCell(QStringLiteral("Cell"), indexPath);
        cell->setBackgroundColor(colour_);
        auto label = cell->textLabel();
        // A subclass must supply `titleOf`. An item is never shown without it.
        label->setText(titleOf(*datas_[indexPath.row]));
        label->setTextColor(Qt::white);
        label->setFont(platform::Font::fontWithName(platform::facenames::kHeitiSCLight, 18));
        label->setTextAlignment(alignment_);
        return cell;
    }
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override
    {
        (void)tableView;
        // Ignores taps when no handler is set or the row lies outside `datas_`.
        if (onSelect_ && indexPath.row >= 0 && indexPath.row < datas_.size())
            onSelect_(datas_[indexPath.row]);
    }

protected:
    PickList(platform::TableViewStyle style, QColor colour, platform::TextAlignment alignment)
        : platform::TableViewController(style)
        , colour_(std::move(colour))
        , alignment_(alignment)
    {}

    // The text of the row shown for `item`.
    virtual QString titleOf(const Item& item) const = 0;

    void setDatas(QList<ItemPtr> datas)
    {
        datas_ = std::move(datas);
        // Before the view has loaded, nothing is reloaded: the table reads `datas_` when it first
        // asks for rows.
        if (isViewLoaded())
            tableView()->reloadData();
    }

private:
    QColor colour_;
    platform::TextAlignment alignment_;
    QList<ItemPtr> datas_;
    std::function<void(ItemPtr)> onSelect_;
};
