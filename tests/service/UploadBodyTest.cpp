// What an upload's body carries: names that cannot break out of their part,
// and a bound on the whole body.
#include "DemoMuseumFixture.h"
#include "ServiceTestSupport.h"

#include "ConsoleCapture.h"

#include "service/DataRequest.h"
#include "service/Endpoint.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {

struct Part {
    QList<QByteArray> headers;
    QByteArray content;
};

// The parts of a multipart/form-data body as a server splits them: by the
// boundary its Content-Type names, each part's header lines up to the first
// empty line. Empty when the body is not framed as announced.
std::vector<Part> multipartParts(const QByteArray& contentType, const QByteArray& body)
{
    const auto boundary =
        QRegularExpression(QStringLiteral("^multipart/form-data; boundary=\"([^\"]+)\"$")).match(QString::fromLatin1(contentType));
    if (!boundary.hasMatch()) {
        return {};
    }
    const QByteArray delimiter = "--" + boundary.captured(1).toLatin1();
    if (!body.startsWith(delimiter + "\r\n") || !body.endsWith("\r\n" + delimiter + "--\r\n")) {
        return {};
    }
    std::vector<Part> parts;
    const QByteArray inner = body.mid(delimiter.size() + 2, body.size() - 2 * delimiter.size() - 8);
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = inner.indexOf("\r\n" + delimiter + "\r\n", from);
        const QByteArray text = inner.mid(from, end < 0 ? -1 : end - from);
        const qsizetype blank = text.indexOf("\r\n\r\n");
        if (blank < 0) {
            return {};
        }
        parts.push_back({text.left(blank).split('\n'), text.mid(blank + 4)});
        for (QByteArray& line : parts.back().headers) {
            line = line.endsWith('\r') ? line.chopped(1) : line;
        }
        if (end < 0) {
            return parts;
        }
        from = end + delimiter.size() + 4;
    }
}

QByteArray jpeg()
{
    QImage image(9, 9, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return bytes;
}

// A name as it would break out of its quotes, its line or its part.
struct NameCase {
    const char* label;
    QString name;
    QByteArray sent; // between the quotes
};

const std::vector<NameCase>& nameCases()
{
    static const std::vector<NameCase> cases = {
        {"Plain", QStringLiteral("imgfile"), "imgfile"},
        {"NotAscii", QStringLiteral("图片"), QStringLiteral("图片").toUtf8()},
        {"Quote", QStringLiteral("a\"b"), "a%22b"},
        {"CR", QStringLiteral("a\rb"), "a%0Db"},
        {"LF", QStringLiteral("a\nb"), "a%0Ab"},
        {"AHeaderAndAPart", QStringLiteral("x\"\r\nX-Injected: 1\r\n\r\nbody\r\n--boundary\r\nContent-Disposition: form-data; name=\"y"),
         "x%22%0D%0AX-Injected: 1%0D%0A%0D%0Abody%0D%0A--boundary%0D%0AContent-Disposition: form-data; name=%22y"},
    };
    return cases;
}

class UploadBodyTest : public ServiceTest {};
class DemoMuseumUploadTest : public DemoMuseumTest {};

} // namespace

// A field's and a file's name arrive inside their quotes, whatever they hold;
// a file's content type that would end its line is sent as no type. Each
// request holds its two parts and nothing else.
TEST_F(UploadBodyTest, NamesAndTypesStayInsideTheirPart)
{
    server.setJson("/upload", R"({"code":1})");
    const QByteArray picture = jpeg();
    struct TypeCase {
        QString type;
        QByteArray sent;
    };
    const TypeCase types[] = {{QStringLiteral("image/jpeg"), "image/jpeg"},
                              {QStringLiteral("image/jpeg\r\nX-Injected: 1"), "application/octet-stream"},
                              {QStringLiteral("image/jpeg\n"), "application/octet-stream"},
                              {QString(), "application/octet-stream"}};
    size_t asked = 0;
    for (const NameCase& c : nameCases()) {
        for (const TypeCase& type : types) {
            SCOPED_TRACE(std::string(c.label) + " " + type.sent.toStdString());
            Calls calls;
            auto request = QVDataManager::requestWithURL(server.url("/upload"), [&](const DataRequestPtr&, bool ok) {
                calls.oks.push_back(ok);
            });
            endpoint::setFormPost(request, {{c.name, QStringLiteral("value")}});
            endpoint::addFilePart(request, picture, c.name, c.name + QStringLiteral(".jpg"), type.type);
            request->startAsynchronous();
            ASSERT_TRUE(calls.waitFor());
            EXPECT_EQ(calls.oks, std::vector<bool>{true});
            ASSERT_EQ(server.seen().size(), ++asked);
            const auto& seen = server.seen().back();
            EXPECT_FALSE(seen.headers.contains("x-injected"));
            const auto parts = multipartParts(seen.headers.value("content-type"), seen.body);
            ASSERT_EQ(parts.size(), 2u) << seen.body.left(600).toStdString();
            EXPECT_EQ(parts[0].headers, QList<QByteArray>{"Content-Disposition: form-data; name=\"" + c.sent + "\""});
            EXPECT_EQ(parts[0].content, "value");
            EXPECT_EQ(parts[1].headers,
                      (QList<QByteArray>{"Content-Disposition: form-data; name=\"" + c.sent + "\"; filename=\"" +
                                             c.sent + ".jpg\"",
                                         "Content-Type: " + type.sent}));
            EXPECT_EQ(parts[1].content, picture);
        }
    }
}

// A body past the bound, by its file, by its framing or by its form values,
// fails at once as a request that could not be made, with one line, and
// nothing goes out; one just under it goes. A file that fills the room the
// request says it has makes a body of the bound exactly.
TEST_F(UploadBodyTest, ABodyPastItsBoundFailsAtOnceAndNothingIsSent)
{
    server.setJson("/upload", R"({"code":1})");
    const qint64 bound = DataRequest::kBodyLimit;
    struct Case {
        const char* label;
        qint64 file;  // bytes of the file part (none: -1)
        qint64 value; // bytes of a form value
        bool sent;
        bool pastRoom = false; // `file` counts past the room for the file part
    };
    const Case cases[] = {
        {"FilePastTheBound", bound + 1, 0, false},
        {"FramingPastTheBound", bound - 64, 0, false},
        {"FormPastTheBound", -1, bound, false},
        {"UnderTheBound", bound - 4096, 0, true},
        {"FileFillingItsRoom", 0, 100, true, true},
        {"FileAByteOverItsRoom", 1, 100, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int before = server.total();
        testsupport::ConsoleCapture console;
        Calls calls;
        auto request = QVDataManager::requestWithURL(server.url("/upload"), [&](const DataRequestPtr&, bool ok) {
            calls.oks.push_back(ok);
        });
        endpoint::setFormPost(request, {{QStringLiteral("title"), QString(c.value, QLatin1Char('t'))}});
        qint64 file = c.file;
        if (c.pastRoom) {
            file += request->roomForFilePart(QStringLiteral("imgfile"), QStringLiteral("testImage1.jpg"),
                                             QStringLiteral("image/jpeg"));
        }
        if (file >= 0) {
            endpoint::addFilePart(request, QByteArray(file, 'j'), QStringLiteral("imgfile"),
                                  QStringLiteral("testImage1.jpg"), QStringLiteral("image/jpeg"));
        }
        request->startAsynchronous();
        EXPECT_EQ(calls.count(), 0); // never before its start has returned
        if (c.sent) {
            ASSERT_TRUE(calls.waitFor());
            EXPECT_EQ(calls.oks, std::vector<bool>{true});
            EXPECT_EQ(server.total(), before + 1);
            if (c.pastRoom) {
                EXPECT_EQ(server.seen().back().body.size(), bound);
            }
            EXPECT_TRUE(console.lines().empty());
            continue;
        }
        drainEvents(); // no waiting: it fails without the network
        EXPECT_EQ(calls.oks, std::vector<bool>{false});
        EXPECT_EQ(request->errorCode(), DataRequest::UnableToCreateRequestErrorType);
        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].text.contains(QStringLiteral("request error code:5"))) << lines[0].text.toStdString();
        EXPECT_TRUE(lines[0].text.contains(QStringLiteral("passes the bound of 16 MB"))) << lines[0].text.toStdString();
        EXPECT_TRUE(lines[0].text.contains(Transfer::bareAddress(server.url("/upload")))) << lines[0].text.toStdString();
        EXPECT_EQ(server.total(), before);
        EXPECT_EQ(server.openConnections(), 0);
        settle();
        // Two cases fail alike (a body of the bound and a byte): the same
        // failure within a minute is not said again.
        clock.advance(DataRequest::kFailureSaidAgainAfter);
    }
}

// The demo museum reads an upload whose names were escaped, and takes its
// picture as it takes any.
TEST_F(DemoMuseumUploadTest, AnUploadWithEscapedNamesIsRead)
{
    Calls calls;
    auto request = QVDataManager::requestWithURL(
        endpoint::makeURL(museum.baseUrl() + QLatin1String(DataManager::kUploadPath)),
        [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    endpoint::setFormPost(request, {{QStringLiteral("ti\"tle\r\n"), QStringLiteral("value")}});
    endpoint::addFilePart(request, jpeg(), QStringLiteral("imgfile"), QStringLiteral("a\"b\r\n.jpg"),
                          QStringLiteral("image/jpeg"));
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
    EXPECT_TRUE(request->responseString().contains(QStringLiteral("upload/visitor/"))) << request->responseString().toStdString();
    const auto requests = museum.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].files, QStringList{QStringLiteral("imgfile")});
    EXPECT_EQ(requests[0].form.keys(), QStringList{QStringLiteral("ti%22tle%0D%0A")});
}
