/*
 * Reads study sheets and score records from server results and merges the scores into the sheets.
 * readSheets and readScores build LearnBookItem records through appendEach and the read helpers.
 * applyScores then copies score and used time from the records into the sheets, matching them by
 * id through sameId, which compares ids as numbers via idNumber.
 */
#include "model/LearnBookItem.h"

#include "model/RecordReading.h"

using namespace model;

namespace {

// "%@" of a scalar: its digits, the text itself, "(null)" when absent.
QString textForm(const QJsonObject& o, const char* key) { return read::scalar(o, key).description(); }

} // namespace

namespace {

// The number an id stands for: a JSON number, or a text that reads as a
// number in full. Other texts (and anything else) stand for no number.
bool idNumber(const Value& id, double* number)
{
    const QJsonValue& v = id.json();
    if (v.isDouble()) {
        *number = v.toDouble();
        return true;
    }
    bool ok = false;
    // Strings are trimmed and must parse as a number in full: " 3 " gives 3, while "3a" gives
    // false. A bool, null or other kind leaves ok false and does not touch *number.
    if (v.isString()) {
        *number = v.toString().trimmed().toDouble(&ok);
    }
    return ok;
}

} // namespace

bool model::sameId(const Value& a, const Value& b)
{
    // Checked before the equality test so that two absent ids never match, although their JSON
    // would compare equal.
    if (a.isNil() || b.isNil()) {
        return false;
    }
    if (a.json() == b.json()) {
        return true;
    }
    double x = 0;
    double y = 0;
    // Example: 3 and "3" differ as JSON but both read as 3.0, so they match; "abc" and "abc"
    // already matched above.
    return idNumber(a, &x) && idNumber(b, &y) && x == y;
}

void LearnBookItem::readSheets(const QJsonValue& result, QList<LearnBookItemPtr>& into)
{
    const QJsonArray list = read::list(objectOf(result), "data");
    appendEach(list, into, [](const QJsonObject& o) {
        auto sheet = std::make_shared<LearnBookItem>();
        sheet->setSid(read::number(o, "id"));
        sheet->setName(read::text(o, "name"));
        sheet->setIcon(read::text(o, "icon"));
        sheet->setKnowledge(read::text(o, "knowledge"));
        sheet->setBgpic(read::text(o, "bgpic"));
        sheet->setScore(Value(read::integer(o, "score")));
        sheet->setUsedTime(textForm(o, "userTime"));
        return sheet;
    });
}

void LearnBookItem::readScores(const QJsonValue& result, QList<LearnBookItemPtr>& into)
{
    QJsonArray list;
    if (result.isArray()) {
        list = result.toArray();
    } else {
        // A single object is wrapped in a one-element list so that both forms go through the same
        // reader.
        list.append(objectOf(result));
    }
    appendEach(list, into, [](const QJsonObject& o) {
        auto record = std::make_shared<LearnBookItem>();
        record->setSid(read::number(o, "id"));
        record->setUsedTime(textForm(o, "usedTime"));
        record->setScore(Value(read::integer(o, "score")));
        record->setAchievement(read::text(o, "achievement"));
        return record;
    });
}

void LearnBookItem::applyScores(const QList<LearnBookItemPtr>& sheets, const QList<LearnBookItemPtr>& records)
{
    if (sheets.isEmpty() || records.isEmpty()) {
        return;
    }
    if (sheets.size() == 1) {
        // The query named this sheet: the answer is its own.
        if (sheets.first() && records.first()) {
            sheets.first()->setUsedTime(records.first()->usedTime());
            sheets.first()->setScore(records.first()->score());
        }
        return;
    }
    // Every record is checked against every sheet, so if several records carry a sheet's id, the
    // last of them wins.
    for (const LearnBookItemPtr& sheet : sheets) {
        for (const LearnBookItemPtr& record : records) {
            if (sheet && record && sameId(sheet->sid(), record->sid())) {
                sheet->setUsedTime(record->usedTime());
                sheet->setScore(record->score());
            }
        }
    }
}
