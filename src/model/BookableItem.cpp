/*
 * Fills the booking members shared by both details from one object; the server's "pointType"
 * becomes infoItemType and the day comes from the key the caller passes.
 */
#include "model/BookableItem.h"

#include "model/RecordReading.h"

using namespace model;

void BookableItem::readBooking(const QJsonObject& o, const QString& bookDateKey)
{
    setMaxBookNum(read::number(o, "maxBookNum"));
    setBookNum(read::number(o, "bookNum"));
    setBrowseNum(read::number(o, "browseNum"));
    setBookCode(read::number(o, "bookCode"));
    setBookDate(read::scalar(o, bookDateKey));
    setCheck(read::boolean(o, "check"));
    setBookId(read::number(o, "bookId"));
    setCId(read::number(o, "cId"));
    setInfoItemType(read::integer(o, "pointType"));
}
