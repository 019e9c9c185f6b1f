#pragma once

#include "model/ExhibitItem.h"

#include "platform/Button.h"

// One circular action button of the search result, 150 points across,
// showing the picture of its kind. It keeps the exhibit that was at the
// result's centre when it was made.
class InfoButton : public platform::Button {
public:
    enum Type { StoryType = 0, LocateType = 1, InfoType = 2, CatalogType = 3 };

    InfoButton(int type, ExhibitItemPtr exhibitItem);

    int type() const { return type_; }
    ExhibitItemPtr exhibitItem() const { return exhibitItem_; }

private:
    int type_;
    ExhibitItemPtr exhibitItem_;
};
