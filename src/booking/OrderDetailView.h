#pragma once

#include "app/RemoteImageView.h"
#include "booking/DetailTextView.h"
#include "booking/OrderPeopleNumberView.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/View.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One page of the booking detail. For a film or an activity: title, picture
// and introduction, one time button per time slot of the day (at most ten,
// five a row) with the place of the selected one, the people stepper and a
// bottom bar with the people line and the see-on-the-map, booking and
// sign-in buttons. For a booking of the visitor: the booked time and place,
// the booking code, an entry tip and the status picture. The detail screen
// fills it; the page keeps the selected time slot, the place line, the
// booking button and the people line in step when a time button is tapped.
class OrderDetailView : public platform::View {
public:
    // Key "%i" of a time slot's index; value "begin,address,booked,code".
    using TimeAndPlaceTable = QMap<QString, QString>;
    enum Field { BeginTime = 0, Address = 1, BookNum = 2, BookCode = 3 };
    static constexpr int kMaxTimeButtons = 10;
    static constexpr int kButtonsPerRow = 5;
    enum ButtonTag { OrderTag = 0, LoginTag = 4, MapTag = 5 };

    explicit OrderDetailView(const QRectF& frame = {});

    // One field of an entry; a missing one reads "(null)".
    static QString field(const QString& entry, Field which);

    TimeAndPlaceTable timeAndPalceDic() const { return timeAndPalceDic_; }
    // New time buttons; the first time slot is selected.
    void setTimeAndPalceDic(const TimeAndPlaceTable& table);
    // As if that time button were tapped; nothing without such a button.
    void setScheduleIndex(int index);
    void clicktTimeBtn(const platform::Button& button);
    // The time buttons, in order.
    std::vector<std::shared_ptr<platform::Button>> timeButtons() const;

    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<DetailTextView> contentLabel() const { return contentLabel_; }
    std::shared_ptr<QVRemoteImageView> iconImageView() const { return iconImageView_; }
    std::shared_ptr<platform::View> successfulView() const { return successfulView_; }
    std::shared_ptr<DetailTextView> successfulTimeLabel() const { return successfulTimeLabel_; }
    std::shared_ptr<DetailTextView> successfulPlaceLabel() const { return successfulPlaceLabel_; }
    std::shared_ptr<platform::Label> successTipLabel() const { return successTipLabel_; }
    std::shared_ptr<platform::Label> codeLabel() const { return codeLabel_; }
    std::shared_ptr<platform::Label> tipLabel() const { return tipLabel_; }
    std::shared_ptr<platform::View> unsuccessfulView() const { return unsuccessfulView_; }
    std::shared_ptr<DetailTextView> unsuccessfulPlaceLabel() const { return unsuccessfulPlaceLabel_; }
    std::shared_ptr<OrderPeopleNumberView> orderNumView() const { return orderNumView_; }
    std::shared_ptr<platform::Label> peopleLabel() const { return peopleLabel_; }
    std::shared_ptr<platform::Button> mapButton() const { return mapButton_; }
    std::shared_ptr<platform::Button> orderButton() const { return orderButton_; }
    std::shared_ptr<platform::Button> loginButton() const { return loginButton_; }
    std::shared_ptr<platform::ImageView> statusImageView() const { return statusImageView_; }

    // "地点             %@" with the address, "地点" in green.
    static void showPlace(DetailTextView& label, const QString& address);

private:
    void select(const platform::Button& button);

    TimeAndPlaceTable timeAndPalceDic_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<DetailTextView> contentLabel_;
    std::shared_ptr<QVRemoteImageView> iconImageView_;
    std::shared_ptr<platform::View> successfulView_;
    std::shared_ptr<DetailTextView> successfulTimeLabel_;
    std::shared_ptr<DetailTextView> successfulPlaceLabel_;
    std::shared_ptr<platform::Label> successTipLabel_;
    std::shared_ptr<platform::Label> codeLabel_;
    std::shared_ptr<platform::Label> tipLabel_;
    std::shared_ptr<platform::View> unsuccessfulView_;
    std::shared_ptr<DetailTextView> unsuccessfulPlaceLabel_;
    std::shared_ptr<platform::Label> label2_;
    std::shared_ptr<OrderPeopleNumberView> orderNumView_;
    std::shared_ptr<platform::Label> peopleLabel_;
    std::shared_ptr<platform::Button> mapButton_;
    std::shared_ptr<platform::Button> orderButton_;
    std::shared_ptr<platform::Button> loginButton_;
    std::shared_ptr<platform::ImageView> statusImageView_;
};
