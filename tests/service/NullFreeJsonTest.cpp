// The null-free reading of a body: cutting null members out of the text
// before the one parse must give exactly what parsing and then dropping the
// nulls from the tree gives, and fall back to that wherever it cannot vouch
// for the text.
#include "service/NullFreeJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <gtest/gtest.h>

#include <random>

namespace {

QJsonValue withoutNulls(const QJsonValue& value);

QJsonObject withoutNulls(const QJsonObject& object)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isNull()) {
            out.insert(it.key(), withoutNulls(it.value()));
        }
    }
    return out;
}

QJsonValue withoutNulls(const QJsonValue& value)
{
    if (value.isObject()) {
        return withoutNulls(value.toObject());
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray()) {
            out.append(withoutNulls(element));
        }
        return out;
    }
    return value;
}

// What the body reads as, the plain way: parse, then drop the nulls.
void expectSameAsPlainReading(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    const nullfree::Reading reading = nullfree::read(body);
    using Kind = nullfree::Reading::Kind;
    if (error.error != QJsonParseError::NoError) {
        EXPECT_EQ(reading.kind, Kind::NotJson);
        EXPECT_EQ(reading.parseError, error.errorString());
        return;
    }
    if (!doc.isObject()) {
        EXPECT_EQ(reading.kind, doc.isArray() ? Kind::List : Kind::Other);
        return;
    }
    ASSERT_EQ(reading.kind, Kind::Object);
    EXPECT_EQ(reading.object, withoutNulls(doc.object()));
    QStringList nulls;
    const QJsonObject top = doc.object();
    for (auto it = top.begin(); it != top.end(); ++it) {
        if (it.value().isNull()) {
            nulls.append(it.key());
        }
    }
    QStringList got = reading.topLevelNulls;
    got.sort();
    nulls.sort();
    EXPECT_EQ(got, nulls);
}

// Whether the scan vouches for the body; when it does and the body is JSON,
// the cut text itself must read as the plain way reads the body.
bool cutsTheText(const QByteArray& body)
{
    QByteArray filtered;
    QStringList nulls;
    if (!nullfree::dropNullMembers(body, &filtered, &nulls)) {
        return false;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError) {
        QJsonParseError cutError;
        const QJsonDocument cut = QJsonDocument::fromJson(filtered, &cutError);
        EXPECT_EQ(cutError.error, QJsonParseError::NoError) << filtered.toStdString();
        EXPECT_EQ(cut.object(), withoutNulls(doc.object())) << filtered.toStdString();
    }
    return true;
}

} // namespace

TEST(NullFreeJson, HandWrittenBodiesReadAsThePlainWayReadsThem)
{
    struct Case {
        const char* body;
        bool cut; // the scan vouches for the text and cuts it (else the plain way)
    };
    const Case cases[] = {
        {R"({"a":null})", true},
        {R"({"a":1,"b":null})", true},
        {R"({"a":null,"b":1})", true},
        {R"({"a":1,"b":null,"c":null})", true},
        {R"({"a":null,"b":null})", true},
        {R"({"a":null,"b":1,"c":null,"d":2})", true},
        {" {\n \"a\" : null ,\t\"b\" : [ null , { \"c\" : null } ] , \"d\" : { \"e\" : null }\r\n} ", true},
        {R"({"code":1,"msg":null,"result":{"list":[null,1,null,[null,{"x":null}]],"o":{"y":{"z":null}}}})", true},
        {R"({"s":"null","t":"a\"b\\","u":"\u4e2d","v":"中文","n":-1.5e+10,"m":null,"y":true,"f":false})", true},
        {R"({"名称":null,"a":1})", false},         // a cut name must be plain ASCII
        {R"({"na\u006de":null,"a":1})", false},    // escaped name
        {R"({"a\u0062":1,"ab":null})", false},     // escaped names cannot be compared bytewise
        {R"({"a":null,"a":1})", false},            // the reader keeps one of the two
        {R"({"a":1,"a":null})", false},
        {R"({"a":{"k":null,"k":2},"b":null})", false},
        {R"({"k":null,"o":{"k":1}})", true},       // the same name in another object
        {R"({"a":"x\qy","b":null})", true},        // the reader refuses the cut text: the plain way answers
        {R"({"a":nul})", false},
        {R"({"a":nullx})", false},
        {R"({"b":null,})", false},
        {R"({"a":null "b":1})", false},
        {R"({"a":1}garbage)", false},
        {R"([{"a":null}])", false},
        {R"("text")", false},
        {"", false},
        {"{", false},
        {R"({"a":[1,2,)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const QByteArray body(c.body);
        EXPECT_EQ(cutsTheText(body), c.cut);
        expectSameAsPlainReading(body);
    }
}

TEST(NullFreeJson, DeepNestingIsLeftToTheReader)
{
    for (const int depth : {10, 300, 2000}) {
        SCOPED_TRACE(depth);
        QByteArray body = "{\"a\":null,\"d\":";
        for (int i = 0; i < depth; ++i) {
            body += "{\"x\":null,\"y\":";
        }
        body += "1";
        for (int i = 0; i < depth; ++i) {
            body += "}";
        }
        body += "}";
        expectSameAsPlainReading(body);
    }
}

// Bodies written by a generator: random trees with many nulls, names that
// repeat, strings with escapes and CJK text, and random blanks between the
// tokens.
class BodyWriter {
public:
    explicit BodyWriter(unsigned seed) : random_(seed) {}

    QByteArray document()
    {
        out_.clear();
        object(0);
        blank();
        return out_;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void blank()
    {
        static const char* const blanks[] = {"", "", "", " ", "\n", "\t ", "\r\n  "};
        out_ += blanks[pick(7)];
    }

    void object(int depth)
    {
        static const char* const names[] = {"id", "msg", "code", "a", "b", "title", "x", "y"};
        out_ += '{';
        const int members = pick(7);
        for (int i = 0; i < members; ++i) {
            blank();
            if (i > 0) {
                out_ += ',';
                blank();
            }
            out_ += '"';
            out_ += names[pick(pick(5) == 0 ? 8 : 6)];
            out_ += '"';
            blank();
            out_ += ':';
            blank();
            value(depth + 1);
        }
        blank();
        out_ += '}';
    }

    void array(int depth)
    {
        out_ += '[';
        const int elements = pick(5);
        for (int i = 0; i < elements; ++i) {
            blank();
            if (i > 0) {
                out_ += ',';
                blank();
            }
            value(depth + 1);
        }
        blank();
        out_ += ']';
    }

    void value(int depth)
    {
        static const char* const scalars[] = {
            "null", "null", "null", "0", "-12", "3.25e-2", "true", "false", "\"null\"",
            "\"upload/a.png\"", "\"信息点\"", "\"q\\\"uote\\\\d\\u4e2d\"", "4294967297",
        };
        const int kind = depth > 4 ? 2 : pick(6);
        if (kind == 0) {
            object(depth);
        } else if (kind == 1) {
            array(depth);
        } else {
            out_ += scalars[pick(13)];
        }
    }

    std::mt19937 random_;
    QByteArray out_;
};

TEST(NullFreeJson, GeneratedBodiesReadAsThePlainWayReadsThem)
{
    BodyWriter writer(20260302);
    int cut = 0;
    for (int i = 0; i < 600; ++i) {
        const QByteArray body = writer.document();
        SCOPED_TRACE(body.toStdString());
        cut += cutsTheText(body) ? 1 : 0;
        expectSameAsPlainReading(body);
        if (HasFailure()) {
            break;
        }
    }
    // Repeated names send some bodies the plain way; most are cut.
    EXPECT_GT(cut, 300);
    EXPECT_LT(cut, 600);
}
