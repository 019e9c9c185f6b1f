#pragma once

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/TableViewCell.h"
#include "platform/TextField.h"

#include <memory>

// One row of the route builder: a mark on the route's line, the target's
// name (or, in the input row, the field the visitor types a keyword into)
// and a delete button.
class CreateRouteTableViewCell : public platform::TableViewCell {
public:
    static const QString kReuseIdentifier;

    explicit CreateRouteTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                      const QString& reuseIdentifier = kReuseIdentifier);

    const std::shared_ptr<platform::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<platform::TextField>& nameTextField() const { return nameTextField_; }
    const std::shared_ptr<platform::Button>& addButton() const { return addButton_; }
    const std::shared_ptr<platform::Button>& deleteButton() const { return deleteButton_; }

private:
    std::shared_ptr<platform::ImageView> iconImageView_;
    std::shared_ptr<platform::TextField> nameTextField_;
    std::shared_ptr<platform::Button> addButton_;
    std::shared_ptr<platform::Button> deleteButton_;
};
