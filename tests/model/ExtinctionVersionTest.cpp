// Reading the extinct-species list and the version record.
#include "model/ExtinctionItem.h"
#include "model/VersionItem.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Wraps the text as the value of "v" inside an object and takes it back out, so any JSON value, a
// bare string or array included, can be built through QJsonDocument.
QJsonValue parse(const char* text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("{\"v\":") + text + "}");
    return doc.object().value("v");
}

TEST(ExtinctionItemTest, ReadsEveryFieldAndHalvesThePoint)
{
    // Points are halved: x 400 and the text y "300" give (200, 150), and 1.5 and 0 give (0.75, 0).
    // The text id "8" becomes 8, and "ename" fills enName.
    const auto items = ExtinctionItem::readExtinctions(parse(
        R"([{"id": 7, "age": "1681年", "name": "渡渡鸟", "ename": "Dodo", "x": 400, "y": "300", "icon": "upload/e/7.jpg"},
            {"id": "8", "name": "袋狼", "x": 1.5, "y": 0}])"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->sid().longLongValue(), 7);
    EXPECT_EQ(items[0]->age(), QStringLiteral("1681年"));
    EXPECT_EQ(items[0]->name(), QStringLiteral("渡渡鸟"));
    EXPECT_EQ(items[0]->enName(), QStringLiteral("Dodo"));
    EXPECT_EQ(items[0]->pt(), QPointF(200, 150));
    EXPECT_EQ(items[0]->iconPath(), QStringLiteral("upload/e/7.jpg"));
    // Missing members stay empty; the others are read.
    EXPECT_TRUE(items[1]->enName().isNull());
    EXPECT_TRUE(items[1]->age().isNull());
    EXPECT_EQ(items[1]->name(), QStringLiteral("袋狼"));
    EXPECT_EQ(items[1]->sid().longLongValue(), 8);
    EXPECT_EQ(items[1]->pt(), QPointF(0.75, 0));
}

TEST(ExtinctionItemTest, AbsentOrEmptyResultIsAnEmptyList)
{
    // An undefined value, as for a missing result, and an empty array both give an empty list.
    EXPECT_TRUE(ExtinctionItem::readExtinctions(QJsonValue(QJsonValue::Undefined)).isEmpty());
    EXPECT_TRUE(ExtinctionItem::readExtinctions(parse("[]")).isEmpty());
}

TEST(ExtinctionItemTest, WrongKindsAreReadingFailures)
{
    // Failing cases: a result that is an object or a string, entries that are not objects, an
    // array under "name" and an object under "x".
    for (const char* bad : {R"({"id": 1})", R"([1])", R"([{"id": 1}, "x"])", R"([{"name": ["a"]}])",
                            R"([{"x": {"a": 1}}])", R"("text")"}) {
        EXPECT_THROW(ExtinctionItem::readExtinctions(parse(bad)), model::ReadError) << bad;
    }
}

TEST(VersionItemTest, ReadsTheTopLevelKeys)
{
    // "changelog" goes to message and "update_url" to updateURL; with no members, versionShort and
    // updateURL are null.
    const auto item = VersionItem::readVersion(
        parse(R"({"changelog": "修复", "versionShort": "1.2.0", "update_url": "https://example.org/u", "build": 9})")
            .toObject());
    EXPECT_EQ(item->message(), QStringLiteral("修复"));
    EXPECT_EQ(item->versionShort(), QStringLiteral("1.2.0"));
    EXPECT_EQ(item->updateURL(), QStringLiteral("https://example.org/u"));

    const auto bare = VersionItem::readVersion(QJsonObject());
    EXPECT_TRUE(bare->versionShort().isNull());
    EXPECT_TRUE(bare->updateURL().isNull());

    // A number is read as its text.
    EXPECT_EQ(VersionItem::readVersion(parse(R"({"versionShort": 2})").toObject())->versionShort(), QStringLiteral("2"));
}

TEST(VersionItemTest, ListOrObjectMembersAreReadingFailures)
{
    // A text field holding an array or object fails, while a number is accepted as its text.
    EXPECT_THROW(VersionItem::readVersion(parse(R"({"versionShort": [1]})").toObject()), model::ReadError);
    EXPECT_THROW(VersionItem::readVersion(parse(R"({"update_url": {}})").toObject()), model::ReadError);
}

} // namespace
