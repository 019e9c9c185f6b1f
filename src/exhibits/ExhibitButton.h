#pragma once

#include "model/ExhibitItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/View.h"

#include <QColor>

#include <memory>

class GlowLabel;

// The circular picture of an exhibit, 150 points across, with the exhibit's
// name and Latin name hanging below the frame. Only the picture takes
// touches: the owner adds its action to `iconBt`, whose superview is this
// button and whose `exhibitItem` is the exhibit tapped. The search result
// and the exhibit strip are built from it.
class ExhibitButton : public platform::View {
public:
    explicit ExhibitButton(ExhibitItemPtr exhibit);
    ~ExhibitButton() override;

    // The owner may replace the exhibit (the search result puts the detail here).
    ExhibitItemPtr exhibitItem() const { return exhibitItem_; }
    void setExhibitItem(ExhibitItemPtr item) { exhibitItem_ = std::move(item); }
    DataRequestPtr request() const { return request_; }
    void setRequest(DataRequestPtr request) { request_ = std::move(request); }

    const std::shared_ptr<platform::Button>& iconBt() const { return iconBt_; }
    const std::shared_ptr<GlowLabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<GlowLabel>& latinLabel() const { return latinLabel_; }

    // Loads the exhibit's picture (a later call replaces an earlier load); a
    // downloaded picture fades in, one from the download cache shows at once.
    void showImage();

    static constexpr double kRadius = 75;

private:
    void initializeUI();
    void showPicture(const platform::Image& picture, bool cached);

    double radius_ = kRadius;
    QColor holeColor_ = Qt::white;
    platform::Font nameFont_;
    QColor nameColor_;
    platform::Font latinFont_;
    QColor latinColor_;
    ExhibitItemPtr exhibitItem_;
    std::shared_ptr<platform::Button> iconBt_;
    std::shared_ptr<GlowLabel> nameLabel_;
    std::shared_ptr<GlowLabel> latinLabel_;
    DataRequestPtr request_;
};
