#pragma once

#include "model/InfoItem.h"

#include "platform/ScrollView.h" // DelegateRef
#include "platform/TableView.h"
#include "platform/TextField.h"

#include <QList>

#include <memory>

// The route screen, which searches as the visitor types into the input row.
class CreateRouteTableViewDelegate {
public:
    virtual ~CreateRouteTableViewDelegate() = default;
    virtual void nameTextFieldDidBeginEditing(platform::TextField& textField) = 0;
    virtual void nameTextFieldDidEndEditing(platform::TextField& textField) = 0;
    virtual void nameTextFieldDidInput(platform::TextField& textField) = 0;
};

// A list of the route builder: the start row ("开始位置", the visitor's own
// position), the chosen targets, and in the keyword list (tag 0) an input row
// to type the next keyword into; the facility list (tag 1) has no input row
// and takes one facility. At most 10 targets: the input row goes with the
// tenth and comes back as soon as one is deleted.
class CreateRouteTableView : public platform::TableView,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::TextFieldDelegate {
public:
    enum Tag { KeywordList = 0, FacilityList = 1 };
    // Titles that mark the start row and the input row.
    static const QString kStartTitle;
    static const QString kInputTitle;
    static InfoItemPtr startRow();
    static InfoItemPtr inputRow();

    explicit CreateRouteTableView(const QRectF& frame = {});

    const std::shared_ptr<platform::TextField>& lastTextField() const { return lastTextField_; }
    const QList<InfoItemPtr>& dataArray() const { return dataArray_; }
    void setDataArray(const QList<InfoItemPtr>& rows) { dataArray_ = rows; }
    CreateRouteTableViewDelegate* delegate1() const { return delegate1_.get(); }
    void setDelegate1(const std::weak_ptr<CreateRouteTableViewDelegate>& delegate) { delegate1_.set(delegate); }
    const InfoItemPtr& needAddInfo() const { return needAddInfo_; }
    void setNeedAddInfo(const InfoItemPtr& item) { needAddInfo_ = item; }

    // Puts the input row back or applies the 10-target cap, then reloads.
    void reloadTableView();
    // Deletes the row whose index is the button's tag.
    void didClickDeleteButton(platform::Control& sender);
    void textFieldDidInput(platform::TextField& textField);

    // The table's own row questions stay reachable beside the data source's.
    using platform::TableView::cellForRowAtIndexPath;
    using platform::TableView::numberOfRowsInSection;

    // platform::TableViewDataSource. The insert style adds needAddInfo
    // (before the input row, or at the end of the facility list), the delete
    // style takes the row away; either slides the row and reloads 0.25 s later.
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                            const platform::IndexPath& indexPath) override;
    // platform::TableViewDelegate
    void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
    // platform::TextFieldDelegate
    void textFieldDidBeginEditing(platform::TextField& textField) override;
    void textFieldDidEndEditing(platform::TextField& textField) override;

private:
    std::shared_ptr<platform::TableViewCell> makeCell();

    std::shared_ptr<platform::TextField> lastTextField_;
    QList<InfoItemPtr> dataArray_;
    platform::DelegateRef<CreateRouteTableViewDelegate> delegate1_;
    InfoItemPtr needAddInfo_;
};
