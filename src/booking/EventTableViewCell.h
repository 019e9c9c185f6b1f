#pragma once

#include "app/RemoteImageView.h"
#include "booking/DetailTextView.h"

#include "platform/Label.h"
#include "platform/ScrollView.h"
#include "platform/TableViewCell.h"

#include <QStringList>

#include <memory>

// A film or an activity of the day in the booking screen's list: picture,
// title, a short content line, the film's length or the visitor types the
// activity is meant for (small tags), and a bottom bar with the number of
// views. The booking screen fills it.
class EventTableViewCell : public platform::TableViewCell {
public:
    static QString identifier() { return QStringLiteral("EventTableViewCell"); }
    // The view tag by which the cell finds its tag labels again.
    static constexpr int kTagLabelTag = 111;

    explicit EventTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                const QString& reuseIdentifier = identifier());

    // Replaces the tag labels with one per text, 90 points apart.
    void setTagsArray(const QStringList& tags);

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<QVRemoteImageView> iconImageView() const { return iconImageView_; }
    std::shared_ptr<DetailTextView> contentLabel() const { return contentLabel_; }
    std::shared_ptr<DetailTextView> filmTimeLabel() const { return filmTimeLabel_; }
    std::shared_ptr<platform::Label> peopleLabel() const { return peopleLabel_; }
    std::shared_ptr<platform::ScrollView> tagScrollView() const { return tagScrollView_; }

private:
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<QVRemoteImageView> iconImageView_;
    std::shared_ptr<DetailTextView> contentLabel_;
    std::shared_ptr<DetailTextView> filmTimeLabel_;
    std::shared_ptr<platform::Label> peopleLabel_;
    std::shared_ptr<platform::ScrollView> tagScrollView_;
};
