#pragma once

#include "model/InfoItem.h"
#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ScrollView.h" // DelegateRef
#include "platform/View.h"
#include "service/DataRequest.h"

#include <QString>

#include <memory>

class MapIconView;

// The map screen, told of taps on its icons.
class MapIconViewDelegate {
public:
    virtual ~MapIconViewDelegate() = default;
    // A tap on a small icon is about to enlarge it (not called by enlarge()).
    virtual void willEnglargeMapIconView(MapIconView& icon, const InfoItemPtr& infoItem) = 0;
    // The enlarged card was tapped: the map opens the point's detail.
    virtual void didTappedMapIconView(MapIconView& icon, const InfoItemPtr& infoItem) = 0;
};

// The icon of one information point on the map, a pin whose tip stands on
// the point. A tap enlarges it into a card with the point's round thumbnail,
// title, the name of the object behind it and its like count; a tap on the
// card hands the point to the map. The map also minimises icons its filter
// leaves out. Made only by the map, as a subview of its floor view.
class MapIconView : public platform::View {
public:
    static constexpr double kEnlargeDuration = 0.2;
    static constexpr double kCloseDuration = 0.25;

    // The picture follows the point's type and visited state.
    MapIconView(InfoItemPtr infoItem, bool canEnglarge);
    // A named picture instead (route markers); an empty name as above.
    MapIconView(InfoItemPtr infoItem, const QString& iconImageName, bool canEnglarge);
    ~MapIconView() override;

    // The picture of a point: by type, and for specimens and exhibits by visit.
    static QString iconImageName(const InfoItem& item);
    // Where the card of a point lies once enlarged, in the floor view.
    static QRectF enlargedFrame(const InfoItem& item);

    InfoItemPtr infoItem() const { return infoItem_; }
    void setDelegate(const std::weak_ptr<MapIconViewDelegate>& delegate) { delegate_.set(delegate); }
    bool isEnlarged() const { return isEnlarged_; }
    bool canEnglarge() const { return canEnglarge_; }

    // Opens the card as a tap would, without asking the delegate first;
    // nothing unless the icon may enlarge and is not enlarged.
    void enlarge();
    // Closes the card; nothing when the icon is not enlarged.
    void onCloseBt();
    // Shrinks and dims the icon (the map restores it).
    void onMin();

    // The pieces, for the map and for tests.
    std::shared_ptr<platform::ImageView> iconView() const { return iconView_; }
    std::shared_ptr<platform::ImageView> airImageView() const { return airImageView_; }
    std::shared_ptr<platform::ImageView> cardView() const { return cardView_; }
    std::shared_ptr<platform::ImageView> thumbView() const { return thumbView_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Button> praiseBt() const { return praiseBt_; }
    DataRequestPtr requestThumb() const { return requestThumb_; }
    DataRequestPtr requestPraise() const { return requestPraise_; }

private:
    void initializeUI(const QString& iconImageName);
    void setIconView();
    void onTap();
    void onZoomInGR(bool tapped);
    void onDetailGR();
    // The small geometry; `afterClosing` places the praise button too.
    void originState(bool afterClosing);
    void enlargedState();
    void loadThumb();
    void loadPraise();

    InfoItemPtr infoItem_;
    platform::DelegateRef<MapIconViewDelegate> delegate_;
    bool canEnglarge_ = false;
    bool isEnlarged_ = false;
    bool detailTaps_ = false; // a tap opens the detail, not the card
    std::shared_ptr<platform::ImageView> iconView_;
    std::shared_ptr<platform::ImageView> airImageView_;
    std::shared_ptr<platform::ImageView> cardView_;
    std::shared_ptr<platform::ImageView> thumbView_;
    std::shared_ptr<platform::ImageView> cardMaskView_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> subtitleLabel_;
    std::shared_ptr<platform::Button> praiseBt_;
    DataRequestPtr requestThumb_;
    DataRequestPtr requestPraise_;
};
using MapIconViewPtr = std::shared_ptr<MapIconView>;
