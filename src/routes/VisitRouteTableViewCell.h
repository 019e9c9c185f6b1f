#pragma once

#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/TableViewCell.h"

#include <QString>

#include <memory>

class QVRemoteImageView;

// One stop of a route card: the stop's round picture on the route's line,
// its title, and (on the most-popular card) a pill with its number of likes.
class VisitRouteTableViewCell : public platform::TableViewCell {
public:
    static const QString kReuseIdentifier;

    explicit VisitRouteTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                     const QString& reuseIdentifier = kReuseIdentifier);

    const std::shared_ptr<platform::Label>& likeLabel() const { return likeLabel_; }
    const std::shared_ptr<QVRemoteImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::View>& likeView() const { return likeView_; }
    QString likedCount() const { return likedCount_; }
    // The pill grows with the count's length: 77 points up to three
    // characters, 77/15 points more for each further one.
    void setLikedCount(const QString& likedCount);

    // A reused row shows the placeholder until its own picture arrives, so a
    // stop without a picture never shows another stop's.
    void prepareForReuse() override;

    // Counts the stops the row has been given, so that a picture asked for a
    // later turn of the loop knows whether the row still shows that stop.
    unsigned stopShown() const { return stopShown_; }
    void showNextStop() { ++stopShown_; }

private:
    unsigned stopShown_ = 0;
    std::shared_ptr<platform::Label> likeLabel_;
    std::shared_ptr<QVRemoteImageView> iconImageView_;
    std::shared_ptr<platform::Label> titleLabel_;
    QString likedCount_;
    std::shared_ptr<platform::View> likeView_;
    std::shared_ptr<platform::ImageView> likeBack_;
};
