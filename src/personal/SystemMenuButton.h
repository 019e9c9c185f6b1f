#pragma once

#include "personal/SystemMenuItem.h"

#include "platform/Button.h"

// The round button of one summary tab; its title is the tab's count.
class SystemMenuButton : public platform::Button {
public:
    explicit SystemMenuButton(const QRectF& frame = {})
        : platform::Button(frame)
    {}

    const SystemMenuItemPtr& menuItem() const { return menuItem_; }
    void setMenuItem(SystemMenuItemPtr item) { menuItem_ = std::move(item); }

private:
    SystemMenuItemPtr menuItem_;
};
