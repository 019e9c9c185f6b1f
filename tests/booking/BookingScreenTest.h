#pragma once

// The booking screens against the demo museum in-process, under the root
// navigation's top bar. The demo museum's days are the real ones, so the
// guide's clock stands at ten o'clock this morning; the device speaks
// Chinese, as the museum's tablets do.
#include "../account/AccountScreenTest.h"
#include "../app/RemotePictureSupport.h"

#include "booking/DetailTextView.h"
#include "booking/EmptyDataView.h"
#include "booking/EventTableViewCell.h"
#include "booking/MyOrderTableViewCell.h"
#include "booking/OrderDetailViewController.h"
#include "booking/OrderViewController.h"
#include "booking/ZuDatepicker.h"

#include "platform/AlertView.h"
#include "platform/CustomAlertView.h"
#include "platform/ImageView.h"
#include "service/LocalNotificationScheduler.h"

#include <QLocale>

namespace bookingtest {

// The paths of the booking requests.
inline const QString kFilmList = QStringLiteral("museum/web/book/films/findFilmList");
inline const QString kBookList = QStringLiteral("museum/app/museum/book/1/bookList");
inline const QString kSlots = QStringLiteral("museum/web/book/findFilmPoByDate");
inline const QString kDetail = QStringLiteral("museum/web/book/findFilmPoById");
inline const QString kPersonTypes = QStringLiteral("museum/app/museum/book/personTypes");
inline const QString kPreorder = QStringLiteral("museum/app/museum/book/preorder");

} // namespace bookingtest

class BookingScreenTest : public AccountScreenTest {
protected:
    void SetUp() override
    {
        AccountScreenTest::SetUp();
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        platform::Clock::shared().setVirtual(true, today(10, 0));
    }

    void TearDown() override
    {
        // Requests that run to their end by themselves (view counts) finish
        // against this museum, not as network errors in the next test.
        waitForQuiet(250);
        for (const auto& alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        for (const auto& alert : platform::CustomAlertView::visibleAlerts())
            alert->close();
        AccountScreenTest::TearDown();
        QLocale::setDefault(previousLocale);
    }

    // Seconds since 1970 of a time of day today (device's zone).
    static double today(int hour, int minute, int second = 0, int days = 0)
    {
        return platform::Clock::fromDateTime(
            QDateTime(QDate::currentDate().addDays(days), QTime(hour, minute, second)));
    }
    static QString day(int days) { return QDate::currentDate().addDays(days).toString(QStringLiteral("yyyy-MM-dd")); }

    // The full form pushed over the map stand-in, `prepare` run before the
    // push.
    std::shared_ptr<OrderViewController> pushBooking(
        const std::function<void(OrderViewController&)>& prepare = {})
    {
        auto screen = std::make_shared<OrderViewController>(QStringLiteral("OrderViewController"), false);
        if (prepare)
            prepare(*screen);
        navigation->pushViewController(screen, false);
        clock.advance(0.5);
        return screen;
    }

    // Waits for the list to show `rows` rows (or the empty view for 0).
    bool waitForRows(const OrderViewController& screen, int rows)
    {
        const bool shown = testsupport::waitFor([&] {
            if (rows == 0)
                return !screen.orderEmptyView()->isHidden() && screen.orderTableView()->isHidden();
            return !screen.orderTableView()->isHidden() && screen.orderTableView()->numberOfRowsInSection(0) == rows;
        });
        settleCalls();
        const bool pictures = waitForPictures();
        clock.advance(0.5);
        return shown && pictures;
    }

    // Waits for the pictures the screen's rows and pages asked for. Called
    // before the clock moves on, they fade in meanwhile; the side list's
    // countdowns go on with the clock, so the snapshots take no extra time.
    static bool waitForPictures() { return testsupport::waitFor(testsupport::remotePicturesDelivered); }

    // Waits until nothing the screen asked for is still on its way.
    void waitForQuiet(int ms = 300) { testsupport::waitFor([] { return false; }, ms); }

    // The row of the list whose record is named `name`, or -1.
    static int rowNamed(const OrderViewController& screen, const QString& name)
    {
        const auto records = screen.orderDataArray();
        for (int row = 0; row < records.size(); ++row) {
            if (std::visit([](const auto& item) { return item ? item->name() : QString(); }, records[row]) == name)
                return row;
        }
        return -1;
    }

    template <class Cell>
    std::shared_ptr<Cell> cellAt(const OrderViewController& screen, int row)
    {
        screen.orderTableView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<Cell>(
            screen.orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
    }

    // The colour the label draws the first occurrence of `part` in.
    static QColor colourOf(const DetailTextView& label, const QString& part)
    {
        const int at = int(label.text().indexOf(part));
        if (at < 0)
            return {};
        return label.resultAttributedString().attributesAt(at).foregroundColor.value_or(QColor());
    }

    // The picture an image view shows, by name.
    static bool shows(const platform::ImageView& view, const QString& name)
    {
        return view.image().qimage() == platform::Image::named(name).qimage();
    }

    QLocale previousLocale;
};
