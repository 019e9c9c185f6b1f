#pragma once

#include "community/PickList.h"
#include "model/ExpertItem.h"

// The expert subjects, from the museum (its stored copy when it is current),
// shown in the experts page's subject popover. With `hasAll` the list begins
// with "所有", which stands for no subject at all. A failed load leaves the
// list empty, "所有" included.
class SubjectList : public PickList<ExpertSubjectItem> {
public:
    explicit SubjectList(platform::TableViewStyle style = platform::TableViewStyle::Plain);

    // Set before the view loads.
    bool hasAll() const { return hasAll_; }
    void setHasAll(bool hasAll) { hasAll_ = hasAll; }

    // The list's own entry for every subject: no key.
    static ExpertSubjectItemPtr allSubjects();

    void viewDidLoad() override;

protected:
    QString titleOf(const ExpertSubjectItem& item) const override { return item.name(); }

private:
    bool hasAll_ = false;
};
