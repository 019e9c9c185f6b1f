#pragma once

#include "community/PickList.h"
#include "model/ExpertItem.h"

// The experts of one subject, from the museum (its stored copy when it is
// current), to be shown in a popover like the subject list. Nothing opens it
// yet.
class ExpertList : public PickList<ExpertItem> {
public:
    ExpertList(platform::TableViewStyle style, ExpertSubjectItemPtr subject);

    void viewDidLoad() override;

protected:
    QString titleOf(const ExpertItem& item) const override { return item.name(); }

private:
    ExpertSubjectItemPtr subjectItem_;
};
