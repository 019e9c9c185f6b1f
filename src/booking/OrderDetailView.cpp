/*
 * Builds the detail panel for one film or activity. It holds a title, a picture and the content,
 * then two lower areas: one for a booking already made and one for choosing a time slot. A bottom
 * bar carries the people line and the map, order and login buttons. setTimeAndPalceDic turns a
 * table keyed "0", "1", … into a grid of time buttons, each entry a comma-separated string read
 * through field. Picking a slot, by tap or through setScheduleIndex, runs select: it recolours the
 * buttons, shows the slot's place, points the order button at the slot and rewrites the booked
 * count. Both lower areas are added visible, and the order and login buttons start hidden; nothing
 * here switches them.
 */
#include "booking/OrderDetailView.h"

#include "booking/BookingShared.h"

namespace {

struct OrderDetailViewStyle {
    QRectF titleLabel{30, 30, 608, 26};
    QRectF contentLabel{170, 70, 438, 200};
    QRectF iconImageView{30, 70, 120, 85};
    QString placeholder = QStringLiteral("order_placeholder_image.jpg");
    QRectF successfulView{30, 280, 638, 200};
    QRectF successfulTimeLabel{145, 0, 638, 24};
    QRectF successfulPlaceLabel{145, 28, 638, 24};
    QRectF successTipLabel{0, 56, 638, 20};
    QString successTip = QStringLiteral("剧场预约成功！");
    QRectF codeLabel{0, 84, 638, 20};
    QString codeTemplate = QStringLiteral("预约码： #####");
    double tipTop = 112;
    double tipNarrower = 200;
    double tipHeight = 40;
    double unsuccessfulTop = 280;
    double unsuccessfulHeight = 200;
    QRectF caption{0, 10, 438, 20};
    QString captionText = QStringLiteral("选择场次");
    double placeHeight = 24;
    // showPlace recolours the keyword at the front of this line in green.
    QString placeFormat = QStringLiteral("地点             %@");
    QString placeKeyword = QStringLiteral("地点");
    double label2Height = 20;
    QString label2Text = QStringLiteral("预约人数");
    QSizeF orderNumView{131, 35};
    double orderNumX = 100;
    double stepperAbove = 6;
    // Where the place line and "预约人数" go under one or two rows of buttons.
    double placeOneRow = 55, label2OneRow = 100;
    double placeTwoRows = 85, label2TwoRows = 120;
    double barHeight = 50;
    QColor barColour{250, 250, 250};
    double peopleLabelX = 169;
    QRectF mapButton{30, 12, 115, 25};
    QString mapPicture = QStringLiteral("order_seemap.png");
    QSizeF orderButton{163, 45};
    double orderButtonFromRight = 162;
    double orderButtonTop = 5;
    QString orderPicture = QStringLiteral("order_btn.png");
    QString loginPicture = QStringLiteral("order_login.png");
    QRectF statusImageView{468, 370, 164, 106};
    // Time buttons.
    double buttonStepX = 65, buttonStepY = 40, buttonLeft = 100, buttonTop = 2;
    QSizeF button{60, 32};
    QColor buttonBackground{233, 235, 232};
    double buttonBorder = 2, buttonCorner = 3;
};

const OrderDetailViewStyle& orderDetailViewStyle()
{
    static const OrderDetailViewStyle s;
    return s;
}

// Makes a transparent label in the light 18-point font and the given colour; the text is optional.
std::shared_ptr<platform::Label> textLabel(const QRectF& frame, const QColor& colour, const QString& text = {})
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setFont(booking::lightFont(18));
    label->setTextColor(colour);
    label->setText(text);
    return label;
}

std::shared_ptr<DetailTextView> detailText(const QRectF& frame)
{
    auto label = std::make_shared<DetailTextView>(frame);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

// The title and the border take the same colour: green marks the chosen time button and light grey
// the rest.
void dress(platform::Button& button, const QColor& colour)
{
    button.setTitleColor(colour);
    button.setBorderColor(colour);
}

} // namespace

OrderDetailView::OrderDetailView(const QRectF& frame)
    : platform::View(frame)
{
    const OrderDetailViewStyle& s = orderDetailViewStyle();
    const double w = bounds().width();
    const double h = bounds().height();
    setBackgroundColor(Qt::transparent);

    titleLabel_ = std::make_shared<platform::Label>(s.titleLabel);
    titleLabel_->setFont(booking::lightFont(24));
    titleLabel_->setTextColor(booking::kGreen);
    titleLabel_->setBackgroundColor(Qt::transparent);
    addSubview(titleLabel_);

    contentLabel_ = detailText(s.contentLabel);
    addSubview(contentLabel_);

    iconImageView_ = std::make_shared<QVRemoteImageView>(s.iconImageView);
    iconImageView_->setImage(platform::Image::named(s.placeholder));
    iconImageView_->setBackgroundColor(Qt::transparent);
    addSubview(iconImageView_);

    successfulView_ = std::make_shared<platform::View>(s.successfulView);
    successfulView_->setBackgroundColor(Qt::transparent);
    successfulTimeLabel_ = detailText(s.successfulTimeLabel);
    successfulPlaceLabel_ = detailText(s.successfulPlaceLabel);
    successTipLabel_ = textLabel(s.successTipLabel, booking::kGreen, s.successTip);
    codeLabel_ = textLabel(s.codeLabel, booking::kGreen, s.codeTemplate);
    const double sw = s.successfulView.width();
    // Two lines of the entry tip, however tall the face draws them.
    const double tipHeight = std::max(s.tipHeight, 2 * booking::lightFont(18).lineHeight());
    // The tip is as wide as the success area less 200 points: 638 − 200 = 438.
    tipLabel_ = textLabel(QRectF(0, s.tipTop, sw - s.tipNarrower, tipHeight), booking::kGrey);
    tipLabel_->setNumberOfLines(2);
    tipLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    for (const auto& view : std::initializer_list<std::shared_ptr<platform::View>>{
             successfulTimeLabel_, successfulPlaceLabel_, successTipLabel_, codeLabel_, tipLabel_})
        successfulView_->addSubview(view);
    addSubview(successfulView_);

    const QRectF content = s.contentLabel;
    unsuccessfulView_ =
        std::make_shared<platform::View>(QRectF(content.x(), s.unsuccessfulTop, content.width(), s.unsuccessfulHeight));
    unsuccessfulView_->setBackgroundColor(Qt::transparent);
    unsuccessfulView_->addSubview(textLabel(s.caption, booking::kGreen, s.captionText));
    // Placed for two rows of buttons until setTimeAndPalceDic moves it to match the real count.
    unsuccessfulPlaceLabel_ = detailText(QRectF(0, s.placeTwoRows, content.width(), s.placeHeight));
    unsuccessfulView_->addSubview(unsuccessfulPlaceLabel_);
    label2_ = textLabel(QRectF(0, s.label2TwoRows, content.width(), s.label2Height), booking::kGreen, s.label2Text);
    unsuccessfulView_->addSubview(label2_);
    // The stepper sits 6 points above the label's top, at 114 here, and follows the label when it
    // moves.
    orderNumView_ = std::make_shared<OrderPeopleNumberView>(
        QRectF(QPointF(s.orderNumX, s.label2TwoRows - s.stepperAbove), s.orderNumView));
    unsuccessfulView_->addSubview(orderNumView_);
    addSubview(unsuccessfulView_);

    auto bar = std::make_shared<platform::View>(QRectF(0, h - s.barHeight, w, s.barHeight));
    bar->setBackgroundColor(s.barColour);
    peopleLabel_ = textLabel(QRectF(s.peopleLabelX, 0, w, s.barHeight), booking::kGrey);
    bar->addSubview(peopleLabel_);
    // No action is attached to these buttons here; their tags tell them apart.
    const auto barButton = [&bar](const QRectF& frame, const QString& picture, int tag) {
        auto button = std::make_shared<platform::Button>(frame);
        button->setImage(platform::Image::named(picture));
        button->setTag(tag);
        bar->addSubview(button);
        return button;
    };
    mapButton_ = barButton(s.mapButton, s.mapPicture, MapTag);
    // Measured from the right edge, e.g. a 700-wide view puts it at x 538. The order and login
    // buttons share this frame and both start hidden.
    const QRectF orderFrame(QPointF(w - s.orderButtonFromRight, s.orderButtonTop), s.orderButton);
    orderButton_ = barButton(orderFrame, s.orderPicture, OrderTag);
    orderButton_->setHidden(true);
    loginButton_ = barButton(orderFrame, s.loginPicture, LoginTag);
    loginButton_->setHidden(true);
    addSubview(bar);

    statusImageView_ = std::make_shared<platform::ImageView>(s.statusImageView);
    statusImageView_->setBackgroundColor(Qt::transparent);
    statusImageView_->setHidden(true);
    addSubview(statusImageView_);
}

QString OrderDetailView::field(const QString& entry, Field which)
{
    // Splits at every comma and takes the part at the field's position. A position past the end
    // gives the text "(null)", e.g. the entry "a,b" read at position 2.
    return entry.split(u',').value(int(which), QStringLiteral("(null)"));
}

void OrderDetailView::showPlace(DetailTextView& label, const QString& address)
{
    const OrderDetailViewStyle& s = orderDetailViewStyle();
    // The text is set first because setting it clears any colouring; only then does the keyword
    // take green.
    label.setTextWithFontAndColor(booking::fill(s.placeFormat, {address}), booking::lightFont(18), booking::kGrey);
    label.setKeyWordTextString(s.placeKeyword, booking::lightFont(18), booking::kGreen);
}

std::vector<std::shared_ptr<platform::Button>> OrderDetailView::timeButtons() const
{
    // Each Button among unsuccessfulView's subviews counts as a time button; the buttons are found
    // this way rather than kept in a list.
    std::vector<std::shared_ptr<platform::Button>> buttons;
    for (const auto& view : unsuccessfulView_->subviews()) {
        if (auto button = std::dynamic_pointer_cast<platform::Button>(view))
            buttons.push_back(button);
    }
    return buttons;
}

void OrderDetailView::setTimeAndPalceDic(const TimeAndPlaceTable& table)
{
    const OrderDetailViewStyle& s = orderDetailViewStyle();
    // The old buttons are removed before the new table is stored, so a repeat call does not stack
    // grids.
    for (const auto& button : timeButtons())
        button->removeFromSuperview();
    timeAndPalceDic_ = table;
    // Entries past kMaxTimeButtons stay in the table but get no button.
    const int n = std::min(int(table.size()), kMaxTimeButtons);
    for (int i = 0; i < n; ++i) {
        // Column i % kButtonsPerRow, row i / kButtonsPerRow: the button with i = kButtonsPerRow
        // starts the second row at (100, 42).
        auto button =
            std::make_shared<platform::Button>(QRectF(QPointF((i % kButtonsPerRow) * s.buttonStepX + s.buttonLeft,
                                                              (i / kButtonsPerRow) * s.buttonStepY + s.buttonTop),
                                                      s.button));
        button->setBorderWidth(s.buttonBorder);
        button->setCornerRadius(s.buttonCorner);
        button->setClipsToBounds(true);
        // The tag is the index, which is also the table key that select looks up with
        // QString::number.
        button->setTag(i);
        button->setTitle(field(table.value(QString::number(i)), BeginTime));
        button->setBackgroundColor(s.buttonBackground);
        dress(*button, booking::kLightGrey);
        button->titleLabel()->setFont(booking::lightFont(17));
        button->addTarget(platform::ControlEvent::TouchUpInside,
                          [this](platform::Control& sender) { clicktTimeBtn(static_cast<platform::Button&>(sender)); });
        unsuccessfulView_->addSubview(button);
        // The first slot starts as chosen, as select would set it, except that the people line is
        // left alone.
        if (i == 0) {
            dress(*button, booking::kGreen);
            const QString entry = table.value(QStringLiteral("0"));
            showPlace(*unsuccessfulPlaceLabel_, field(entry, Address));
            orderButton_->setTag(0);
            // Enabled only while the slot's book code is missing.
            orderButton_->setEnabled(booking::isMissing(field(entry, BookCode)));
        }
    }
    // Up to kButtonsPerRow buttons count as one row, and so does zero.
    const bool oneRow = n < kButtonsPerRow + 1;
    const auto moveTo = [](platform::View& view, double y) {
        QRectF frame = view.frame();
        frame.moveTop(y);
        view.setFrame(frame);
    };
    moveTo(*unsuccessfulPlaceLabel_, oneRow ? s.placeOneRow : s.placeTwoRows);
    moveTo(*label2_, oneRow ? s.label2OneRow : s.label2TwoRows);
    moveTo(*orderNumView_, label2_->frame().y() - s.stepperAbove);
}

void OrderDetailView::setScheduleIndex(int index)
{
    // An index that no button carries changes nothing.
    for (const auto& button : timeButtons()) {
        if (button->tag() == index) {
            select(*button);
            return;
        }
    }
}

void OrderDetailView::clicktTimeBtn(const platform::Button& button) { select(button); }

void OrderDetailView::select(const platform::Button& chosen)
{
    for (const auto& button : timeButtons())
        dress(*button, button.get() == &chosen ? booking::kGreen : booking::kLightGrey);
    // An unknown tag gives an empty entry, so its fields read as an empty text or "(null)".
    const QString entry = timeAndPalceDic_.value(QString::number(chosen.tag()));
    orderButton_->setEnabled(true);
    showPlace(*unsuccessfulPlaceLabel_, field(entry, Address));
    // The order button carries the chosen slot's index in its tag.
    orderButton_->setTag(chosen.tag());
    // A time slot the visitor has booked already cannot be booked again.
    orderButton_->setEnabled(booking::isMissing(field(entry, BookCode)));

    // The booked count becomes the time slot's; the browse count stays.
    const QString line = peopleLabel_->text();
    const int browse = int(line.indexOf(QStringLiteral("浏")));
    // A people line without 浏 stays as it is.
    if (browse < 0)
        return;
    // Everything after the first 浏 is kept. For example, a line ending in 浏12 keeps 12 and becomes
    // 已有N人预约    浏12, or just 浏12 when the slot has no booked count.
    const QString rest = line.mid(browse + 1);
    const QString booked = field(entry, BookNum);
    peopleLabel_->setText(booking::isMissing(booked)
                              ? booking::fill(QStringLiteral("浏%@"), {rest})
                              : booking::fill(QStringLiteral("已有%@人预约    浏%@"), {booked, rest}));
}
