/*
 * Checks how LocateItem::fromDatagram turns a comma-separated position datagram into a LocateItem.
 * A table of DatagramCase rows drives one parameterized test, and each row gives the bytes,
 * whether a non-null item is expected, and the expected point, inside flag, floor, area number,
 * area names and address. Two plain tests cover calling setAreaType a second time and an address
 * field tens of thousands of bytes long.
 */
#include "model/LocateItem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One table row. Rejected rows give only name, datagram and accepted, because the field checks are
// skipped when the item is null.
struct DatagramCase {
    const char* name;
    QByteArray datagram;
    bool accepted;
    double x = 0;
    double y = 0;
    bool isIn = true;
    int floorType = 0;
    int areaType = 0;
    const char* areaName = "";
    const char* areaEnName = "";
    QString ip = QString();
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DatagramCase& c, std::ostream* os) { *os << c.name; }

class LocateDatagramTest : public ::testing::TestWithParam<DatagramCase> {};

TEST_P(LocateDatagramTest, ReadsFieldsAsTheTableSays)
{
    const DatagramCase& c = GetParam();
    const LocateItemPtr item = LocateItem::fromDatagram(c.datagram);
    // A null LocateItemPtr means the datagram was rejected, so bool(item) is compared with the
    // row's accepted flag.
    ASSERT_EQ(bool(item), c.accepted);
    if (!item) {
        return;
    }
    // In the table, x keeps the sign of the second field while y takes the third field's
    // magnitude: -625 and 625 both give 200.
    EXPECT_DOUBLE_EQ(item->pt.x(), c.x);
    EXPECT_DOUBLE_EQ(item->pt.y(), c.y);
    EXPECT_EQ(item->isIn, c.isIn);
    EXPECT_EQ(item->floorType, c.floorType);
    EXPECT_EQ(item->areaType(), c.areaType);
    EXPECT_EQ(item->areaName, QString::fromUtf8(c.areaName));
    EXPECT_EQ(item->areaEnName, QString::fromUtf8(c.areaEnName));
    EXPECT_EQ(item->ip, c.ip);
    // No accepted row fills the floor name or mark, so both stay null QStrings rather than empty
    // ones.
    EXPECT_TRUE(item->floorName.isNull());
    EXPECT_TRUE(item->floorMark.isNull());
}

// The single-precision quotient the positioning system's units give.
double q(double v) { return double(float(v) / 3.125f); }

// Reading across the rows: fields 2 to 6 keep only their leading integer, with coordinates read as
// 64-bit and floor and area clamped to 32 bits. Field 4's truth clears isIn: blanks, a sign and
// zeros are skipped, then y, t or a digit 1-9 reads as true. Field 7 is the address up to the next
// comma, line break kept. Fewer than seven fields is rejected.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, LocateDatagramTest,
    ::testing::Values(
        DatagramCase{"Typical", "0,3125,-625,0,3,5,192.168.1.20", true, 1000, 200, true, 3, 5, "未来之路", "FUTURE PATHWAYS",
                     "192.168.1.20"},
        DatagramCase{"OutsideFlag", "0,3125,-625,1,3,5,10.0.0.1", true, 1000, 200, false, 3, 5, "未来之路", "FUTURE PATHWAYS",
                     "10.0.0.1"},
        DatagramCase{"AreaWithoutEntry", "x,0,0,0,1,3,a", true, 0, 0, true, 1, 3, "", "", "a"},
        DatagramCase{"AreaTwelve", "x,0,0,0,1,12,a", true, 0, 0, true, 1, 12, "", "", "a"},
        DatagramCase{"AreaThirty", "x,0,0,0,2,30,a", true, 0, 0, true, 2, 30, "公共设施", "Public", "a"},
        DatagramCase{"AreaOne", "x,0,0,0,2,1,a", true, 0, 0, true, 2, 1, "起源之迷", "MYSTERIOUS BEGINN NGS", "a"},
        DatagramCase{"AreaTen", "x,0,0,0,2,10,a", true, 0, 0, true, 2, 10, "Quorvel故事", "QUORVEL ENVIRONS", "a"},
        DatagramCase{"NegativeArea", "x,0,0,0,2,-5,a", true, 0, 0, true, 2, -5, "", "", "a"},
        DatagramCase{"SixFields", "0,3125,-625,0,3,5", false},
        DatagramCase{"Empty", "", false},
        DatagramCase{"OneField", "hello", false},
        DatagramCase{"NineFields", "0,3125,625,0,3,5,ip,extra,more", true, 1000, 200, true, 3, 5, "未来之路", "FUTURE PATHWAYS", "ip"},
        DatagramCase{"AddressKeepsLineBreak", "0,1,2,0,4,2,10.1.1.1\r\n", true, q(1), q(2), true, 4, 2, "生命长河", "RIVER OF LIFE",
                     "10.1.1.1\r\n"},
        DatagramCase{"LeadingIntegers", "z, 12abc,+7.9e3 ,  0009,2floor,6x,", true, q(12), q(7), false, 2, 6, "生态万象",
                     "ECOLOGICAL DIVERSITY", ""},
        DatagramCase{"NoDigits", "z,abc,,no,,,", true, 0, 0, true, 0, 0, "", "", ""},
        DatagramCase{"BooleanTexts", "z,0,0,  -00yes,0,0,", true, 0, 0, false, 0, 0, "", "", ""},
        DatagramCase{"BooleanTrueWord", "z,0,0,true,0,0,", true, 0, 0, false, 0, 0, "", "", ""},
        DatagramCase{"BooleanZeroDigit", "z,0,0,0000,0,0,", true, 0, 0, true, 0, 0, "", "", ""},
        DatagramCase{"BooleanNo", "z,0,0,NO,0,0,", true, 0, 0, true, 0, 0, "", "", ""},
        DatagramCase{"BooleanDigitNine", "z,0,0,+09,0,0,", true, 0, 0, false, 0, 0, "", "", ""},
        // Odd numbers: beyond 32 bits for the floor (clamped as the platform
        // does), the most negative 64-bit y, and x that is not a multiple.
        DatagramCase{"HugeFloor", "z,1,-9223372036854775808,0,99999999999,2147483648,", true, q(1), q(9223372036854775808.0),
                     true, 2147483647, 2147483647, "", "", ""},
        DatagramCase{"NegativeFloor", "z,-10,10,0,-99999999999,0,", true, double(-10.0f / 3.125f), q(10), true, -2147483647 - 1, 0,
                     "", "", ""},
        DatagramCase{"Overflowing64", "z,99999999999999999999999,1,0,0,0,", true, double(float(9223372036854775807LL) / 3.125f),
                     q(1), true, 0, 0, "", "", ""},
        // Bytes that are not UTF-8 read as empty fields: a fix at the origin.
        DatagramCase{"NotUtf8", QByteArray("0,3125,\xff\xfe,0,3,5,ip"), true, 0, 0, true, 0, 0, "", "", ""},
        DatagramCase{"NotUtf8Short", QByteArray("\xc3"), true, 0, 0, true, 0, 0, "", "", ""},
        DatagramCase{"Utf8Text", "名,3125,625,0,5,11,地址", true, 1000, 200, true, 5, 11, "大地探珍", "EARTH TREASURES", "地址"}),
    [](const ::testing::TestParamInfo<DatagramCase>& info) { return std::string(info.param.name); });

// setAreaType replaces earlier names rather than keeping them: area 5 sets both names, then 0,
// which has none, clears them and leaves the icon null.
TEST(LocateItemTest, SettingAreaTypeAgainClearsNames)
{
    LocateItem item;
    item.setAreaType(5);
    EXPECT_EQ(item.areaName, QStringLiteral("未来之路"));
    item.setAreaType(0);
    EXPECT_TRUE(item.areaName.isEmpty());
    EXPECT_TRUE(item.areaEnName.isEmpty());
    EXPECT_TRUE(item.areaIcon.isNull());
}

// All 60000 bytes after the sixth comma become the address, and the earlier fields still parse.
TEST(LocateItemTest, LongDatagramIsRead)
{
    QByteArray datagram = "0,3125,625,0,3,5,";
    datagram += QByteArray(60000, 'a');
    const LocateItemPtr item = LocateItem::fromDatagram(datagram);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ip.size(), 60000);
    EXPECT_EQ(item->floorType, 3);
}

} // namespace
