#pragma once

#include "community/ComplainMenuItem.h"
#include "community/PickList.h"

// The menu of complaint catalogs that the catalog container opens over its
// catalog bar: "全部", "展品评论", "随手拍", "吐槽", each with the complaint
// type the snapshot grid shows.
class ComplainCatalogList : public PickList<ComplainMenuItem> {
public:
    explicit ComplainCatalogList(platform::TableViewStyle style = platform::TableViewStyle::Plain);

protected:
    QString titleOf(const ComplainMenuItem& item) const override { return item.title(); }
};
