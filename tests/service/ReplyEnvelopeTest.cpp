// The reply envelope: both reply-code wrappers, the null-free JSON reading,
// the shared success parser, the endpoint helpers and the settings defaults.
#include "ServiceTestSupport.h"

#include "model/Value.h"
#include "platform/UserDefaults.h"
#include "service/Endpoint.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Runs the reading and gives the text of the model::ReadError it throws, or a null string when it
// throws none; other exceptions pass through.
QString failureText(const std::function<void()>& reading)
{
    try {
        reading();
    } catch (const model::ReadError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// The reader's own message for an array read as an object, taken at run time so the table below
// follows its wording.
QString listAsObjectError()
{
    return failureText([] { model::objectOf(QJsonValue(QJsonArray{1})); });
}

// Likewise the reader's message for an object read as a number.
QString objectAsNumberError()
{
    return failureText([] { (void)model::Value(QJsonValue(QJsonObject{{"a", 1}})).intValue(); });
}

// The expected outcome of one body under each wrapper: general for requestWithURL, book for
// requestBookWithURL. An empty optional means no message is shown even with showError on; an empty
// string means one message with empty text, as for code -1 without msg under the general wrapper.
struct EnvelopeCase {
    const char* name;
    QByteArray body;
    bool generalOk;
    std::optional<QString> generalMessage;
    bool bookOk;
    std::optional<QString> bookMessage;
};

// Under both wrappers, code 1 as number or text succeeds. Codes -2, -3 and -14 succeed for the
// general wrapper only; the booking wrapper fails and shows msg, or (null) when msg is absent.
std::vector<EnvelopeCase> envelopeCases()
{
    const QString list = listAsObjectError();
    const QString object = objectAsNumberError();
    // For the general wrapper, -1, -4, -5 and -9 show msg as it is, while 0, -7, 2, 7 and an
    // absent code get the prefixed text with the code. A null or object code fails with the
    // reader's message, and a body that is not JSON, not UTF-8, cut short or empty is read as code
    // 0 with no msg.
    return {
        {"code1", R"({"code":1,"result":{}})", true, {}, true, {}},
        {"code1Text", R"({"code":"1"})", true, {}, true, {}},
        {"minus2", R"({"code":-2,"msg":"已存在","result":[]})", true, {}, false, "已存在"},
        {"minus3Text", R"({"code":"-3","msg":"已满"})", true, {}, false, "已满"},
        {"minus14", R"({"code":-14})", true, {}, false, "(null)"},
        {"minus1NoMsg", R"({"code":-1})", false, "", false, ""},
        {"minus4", R"({"code":-4,"msg":"密码错误"})", false, "密码错误", false, "密码错误"},
        {"minus9", R"({"code":-9,"msg":"m9"})", false, "m9", false, "m9"},
        {"minus7", R"({"code":-7,"msg":"m7"})", false, "接口错误: code -7, m7", false, "m7"},
        {"zeroWithMsg", R"({"code":0,"msg":"bad"})", false, "接口错误: code 0, bad", false, "bad"},
        {"absentCode", R"({"msg":"m"})", false, "接口错误: code 0, m", false, "m"},
        {"otherCode", R"({"code":7})", false, "接口错误: code 7, (null)", false, "(null)"},
        {"nullMsg", R"({"code":2,"msg":null})", false, "接口错误: code 2, (null)", false, "(null)"},
        {"numberMsg", R"({"code":-5,"msg":42})", false, "42", false, "42"},
        {"arrayBody", R"([{"code":1}])", false, list, false, list},
        {"nullCode", R"({"code":null,"msg":"m"})", false, "cannot read null as a number", false,
         "cannot read null as a number"},
        {"objectCode", R"({"code":{"a":1}})", false, object, false, object},
        {"notJson", "<html>oops</html>", false, "接口错误: code 0, (null)", false, "(null)"},
        {"nonUtf8", QByteArray("{\"code\":1,\"msg\":\"\xff\xfe\"}"), false, "接口错误: code 0, (null)", false,
         "(null)"},
        {"truncatedJson", R"({"code":1,"res)", false, "接口错误: code 0, (null)", false, "(null)"},
        {"emptyBody", "", false, "接口错误: code 0, (null)", false, "(null)"},
    };
}

} // namespace

class ReplyEnvelopeTest : public ServiceTest {};

TEST_F(ReplyEnvelopeTest, ReplyCodeTableOfBothWrappers)
{
    const auto cases = envelopeCases();
    int index = 0;
    for (const auto& c : cases) {
        // Each case gets its own path, so the canned reply of one case never answers another.
        const QByteArray path = "/envelope/" + QByteArray::number(index++);
        server.setJson(path, c.body);
        // Every body runs four times, under both wrappers with and without showError; without it
        // nothing may be shown, whatever the code.
        for (bool booking : {false, true}) {
            for (bool showError : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (booking ? " booking" : " general") +
                             (showError ? " showError" : " silent"));
                Calls calls;
                auto callback = [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); };
                auto request = booking ? DataManager::requestBookWithURL(server.url(QString::fromLatin1(path)), callback)
                                       : DataManager::requestWithURL(server.url(QString::fromLatin1(path)), callback);
                request->setShowError(showError);
                request->startAsynchronous();
                ASSERT_TRUE(calls.waitFor());
                clock.advance(0);
                const bool expectedOk = booking ? c.bookOk : c.generalOk;
                const auto expectedMessage = booking ? c.bookMessage : c.generalMessage;
                // The callback ran exactly once, with the expected result.
                EXPECT_EQ(calls.oks, std::vector<bool>{expectedOk});
                const auto shown = messages();
                if (showError && expectedMessage) {
                    ASSERT_EQ(shown.size(), 1u);
                    EXPECT_EQ(shown[0], *expectedMessage);
                } else {
                    EXPECT_TRUE(shown.empty());
                }
                settle();
                EXPECT_TRUE(messages().empty());
            }
        }
    }
}

// A 500 status with code 1 still succeeds: the wrapper goes by the body's code, while the request
// still reports the status to its callback.
TEST_F(ReplyEnvelopeTest, HttpErrorStatusIsJudgedByTheBody)
{
    server.setJson("/status500", R"({"code":1})", 500);
    Calls calls;
    auto request = DataManager::requestWithURL(server.url("/status500"),
                                               [&](const DataRequestPtr& r, bool ok) {
                                                   EXPECT_EQ(r->responseStatusCode(), 500);
                                                   calls.oks.push_back(ok);
                                               });
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
}

// Null members of objects go at every depth, null elements of arrays stay, and an object left with
// no members stays as an empty object, as the x list shows.
TEST(NullFreeReading, RemovesNullMembersAtEveryDepthAndKeepsNullElements)
{
    const QByteArray body = R"({"code":1,"result":{"gone":null,"list":[null,{"inner":null,"keep":1},
        [{"deep":null,"x":[{"deeper":null}]}]],"nested":{"a":{"b":null,"c":[null]}}},"top":null})";
    QString error;
    // error stays a null string, not merely an empty one, when the body reads without failure.
    const QJsonObject json = JSONObjecNoNulltWithData(body, JSONReadingMutableContainers, &error);
    EXPECT_TRUE(error.isNull());
    EXPECT_FALSE(json.contains("top"));
    const QJsonObject result = json.value("result").toObject();
    EXPECT_FALSE(result.contains("gone"));
    const QJsonArray list = result.value("list").toArray();
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].isNull());
    EXPECT_EQ(list[1].toObject(), (QJsonObject{{"keep", 1}}));
    const QJsonObject deep = list[2].toArray()[0].toObject();
    EXPECT_FALSE(deep.contains("deep"));
    EXPECT_EQ(deep.value("x").toArray()[0].toObject(), QJsonObject());
    const QJsonObject a = result.value("nested").toObject().value("a").toObject();
    EXPECT_FALSE(a.contains("b"));
    EXPECT_EQ(a.value("c").toArray(), (QJsonArray{QJsonValue::Null}));
}

TEST(NullFreeReading, NonObjectTopLevelsGiveAnEmptyObjectAndAnError)
{
    // An array, non-JSON text, a cut object and invalid UTF-8 each give an empty object and a
    // non-empty error.
    for (const QByteArray& body : {QByteArray("[1,2]"), QByteArray("not json"), QByteArray("{\"a\":"),
                                   QByteArray("\xff\xfe\xfd")}) {
        QString error;
        const QJsonObject json = JSONObjecNoNulltWithData(body, JSONReadingMutableContainers, &error);
        EXPECT_TRUE(json.isEmpty()) << body.constData();
        EXPECT_FALSE(error.isEmpty()) << body.constData();
    }
}

class ParserTest : public ServiceTest {
protected:
    // A finished request holding `body`, as a parser receives it.
    DataRequestPtr answered(const QByteArray& body, bool showError = true)
    {
        // The request is never started; takeCachedResponse gives it the body and status 200 as if
        // it had been answered, and it has no callback.
        auto request = QVDataManager::requestWithURL(QUrl("http://127.0.0.1:1/x"), nullptr);
        request->takeCachedResponse(body, 200, {});
        request->setShowError(showError);
        return request;
    }
};

TEST_F(ParserTest, JsonOfARequest)
{
    struct Case {
        QByteArray body;
        bool ok;
        bool hasError;
        bool empty;
    };
    // An empty body is no failure: ok with no error and an empty object. Bodies whose top level is
    // not an object fail with an error. Null members are already gone, so the second body's result
    // holds only b.
    const std::vector<Case> cases = {
        {"", true, false, true},
        {R"({"result":{"a":null,"b":2}})", true, false, false},
        {"[1]", false, true, true},
        {"garbage", false, true, true},
    };
    for (const auto& c : cases) {
        bool called = false;
        DataManager::convertToJsonWithRequest(answered(c.body), [&](const QJsonObject& json, const QString& error,
                                                                   bool ok) {
            called = true;
            EXPECT_EQ(ok, c.ok) << c.body.constData();
            EXPECT_EQ(!error.isEmpty(), c.hasError) << c.body.constData();
            EXPECT_EQ(json.isEmpty(), c.empty) << c.body.constData();
            if (!c.empty) {
                EXPECT_EQ(json.value("result").toObject(), (QJsonObject{{"b", 2}}));
            }
        });
        EXPECT_TRUE(called);
    }
}

TEST_F(ParserTest, SharedSuccessParser)
{
    struct Case {
        QByteArray body;
        bool success;
        bool ok;
        bool message;
    };
    // success is true only for code 1, as number or text; ok turns false only when reading fails.
    // A code given as a list fails with a message, non-JSON and array bodies fail without one, and
    // other codes, an absent code or null give no success without failure.
    const std::vector<Case> cases = {
        {R"({"code":1})", true, true, false},       {R"({"code":"1"})", true, true, false},
        {R"({"code":-2})", false, true, false},     {R"({"code":-14})", false, true, false},
        {R"({"msg":"x"})", false, true, false},     {R"({"code":null})", false, true, false},
        {R"({"code":[1]})", false, false, true},    {"not json", false, false, false},
        {"[1]", false, false, false},
    };
    for (bool showError : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.body.constData());
            std::vector<std::pair<bool, bool>> results;
            DataManager::convertToSuccessWithRequest(answered(c.body, showError), [&](bool success, bool ok) {
                results.push_back({success, ok});
            });
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0], std::make_pair(c.success, c.ok));
            // One message only when the case calls for it and showError is on.
            EXPECT_EQ(messages().size(), (c.message && showError) ? 1u : 0u);
            settle();
        }
    }
}

TEST_F(ParserTest, ParserGuardTurnsReadingFailuresIntoFailedResults)
{
    struct Case {
        QByteArray body;
        bool ok;
        int count; // records built (kept on failure)
        bool message;
    };
    // A ReadError in the reader becomes ok false, the records read before it are kept, and a
    // message is shown when showError is on. The id given as text "2" is read as 2, an absent
    // result reads as an empty list, and an unreadable body fails with nothing read.
    const std::vector<Case> cases = {
        {R"({"code":1,"result":[{"id":1},{"id":"2"}]})", true, 2, false},
        {R"({"code":1,"result":[{"id":1},{"id":[2]},{"id":3}]})", false, 1, true}, // wrong kind at depth
        {R"({"code":1,"result":{"id":1}})", false, 0, true},                       // object where a list belongs
        {R"({"code":1})", true, 0, false},                                           // absent result: nothing
        {"<html>", false, 0, true},                                                  // unreadable body
    };
    for (bool showError : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.body.constData());
            std::vector<std::pair<std::vector<qint64>, bool>> results;
            endpoint::parseRequest<std::vector<qint64>>(
                answered(c.body, showError),
                [&](std::vector<qint64> ids, bool ok) { results.push_back({ids, ok}); },
                [](const QJsonObject& json, std::vector<qint64>& ids) {
                    const QJsonArray list = model::arrayOf(json.value("result"));
                    for (int i = 0; i < list.size(); ++i) {
                        ids.push_back(model::value(model::objectAt(list, i), "id").longLongValue());
                    }
                });
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].second, c.ok);
            EXPECT_EQ(int(results[0].first.size()), c.count);
            EXPECT_EQ(messages().size(), (c.message && showError) ? 1u : 0u);
            settle();
        }
    }
}

TEST_F(ParserTest, OlderFilmAndActivityListsAreTheResultItself)
{
    // The older lists are "result" as an array; the paged shape of the newer
    // lists is no list to them.
    struct Case {
        QByteArray body;
        bool ok;
        QStringList names; // read before any failure
    };
    // A name of the wrong kind ends the list after the names read before it; the paged object
    // fails with nothing read.
    const std::vector<Case> cases = {
        {R"({"code":1,"result":[{"id":1,"name":"A"},{"id":2,"name":"B"}]})", true, {"A", "B"}},
        {R"({"code":1,"result":[]})", true, {}},
        {R"({"code":1,"result":[{"id":1,"name":"A"},{"id":2,"name":["B"]}]})", false, {"A"}},
        {R"({"code":1,"result":{"total":1,"data":[{"id":1,"name":"A"}]}})", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        std::vector<std::pair<QStringList, bool>> films;
        // showError is off, so only the names and ok are compared.
        DataManager::convertToFilmsWithRequest(answered(c.body, false), [&](QList<FilmItemPtr> items, bool ok) {
            QStringList names;
            for (const auto& item : items)
                names << item->name();
            films.push_back({names, ok});
        });
        std::vector<std::pair<QStringList, bool>> activities;
        DataManager::convertToActivitiesWithRequest(answered(c.body, false),
                                                    [&](QList<ActivityItemPtr> items, bool ok) {
                                                        QStringList names;
                                                        for (const auto& item : items)
                                                            names << item->name();
                                                        activities.push_back({names, ok});
                                                    });
        // Films and activities must read the same body the same way.
        const std::vector<std::pair<QStringList, bool>> expected{{c.names, c.ok}};
        EXPECT_EQ(films, expected);
        EXPECT_EQ(activities, expected);
    }
}

// thenParse runs the parser only after the code check passes; the refused reply gives 0 and false
// without the parser running.
TEST_F(ParserTest, EndpointChainRunsTheParserOnlyAfterTheCodeCheck)
{
    server.setJson("/ok", R"({"code":1,"result":5})");
    server.setJson("/refused", R"({"code":-4,"msg":"no"})");
    auto parser = [](const DataRequestPtr& request, std::function<void(int, bool)> done) {
        endpoint::parseRequest<int>(request, done, [](const QJsonObject& json, int& n) {
            n = model::value(json, "result").intValue();
        });
    };
    for (const char* path : {"/ok", "/refused"}) {
        std::vector<std::pair<int, bool>> results;
        auto request = DataManager::requestWithURL(
            server.url(path),
            endpoint::thenParse<int>([&](int n, bool ok) { results.push_back({n, ok}); }, parser));
        request->startAsynchronous();
        ASSERT_TRUE(testsupport::waitFor([&] { return !results.empty(); }));
        if (QByteArray(path) == "/ok") {
            EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{5, true}}));
        } else {
            EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{0, false}}));
        }
    }
}

// %@ writes strings and Values as text, a null Value or null string as (null), and 2.5 as 2.5. %i
// and %li read a Value as a number, so 12.0 gives 12 and the text 7abc its leading 7. %f writes
// six decimals even for the int 2, %ld keeps 5000000000 whole, and %% is a literal percent. An
// array read as a number and a missing argument both throw ReadError.
TEST(EndpointFormat, SpecifiersWriteValuesAsTheServerReadsThem)
{
    using endpoint::format;
    EXPECT_EQ(format("%@%@/%li/changePwd", {"http://h/", "museum/app", model::Value(QJsonValue(12.0))}),
              "http://h/museum/app/12/changePwd");
    EXPECT_EQ(format("%@%@?id=%i&x=%f&y=%f", {"a/", "p", model::Value("7abc"), 1.5, 2}), "a/p?id=7&x=1.500000&y=2.000000");
    EXPECT_EQ(format("%@?u=%@&n=%@", {"a", model::Value(), QString()}), "a?u=(null)&n=(null)");
    EXPECT_EQ(format("%ld|%lld|%d|%%", {qint64(5000000000LL), 3LL, 4}), "5000000000|3|4|%");
    EXPECT_EQ(format("%@", {model::Value(QJsonValue(2.5))}), "2.5");
    EXPECT_THROW(format("%li", {model::Value(QJsonValue(QJsonArray{1}))}), model::ReadError);
    EXPECT_THROW(format("%@%@", {"only one"}), model::ReadError);
}

TEST(EndpointFormat, QueryValuesCannotAddParameters)
{
    // queryValue escapes the value so its &, =, #, ? and % stay inside k: the URL holds only k and
    // page, and k decodes back to the original text.
    const QString text = endpoint::format("%@?k=%@&page=%i", {"http://h/s", endpoint::queryValue("龙 & x=1#?%"), 2});
    const QUrl url = endpoint::makeURL(text);
    EXPECT_EQ(QUrlQuery(url).queryItemValue("k", QUrl::FullyDecoded), "龙 & x=1#?%");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("page"), "2");
    EXPECT_FALSE(QUrlQuery(url).hasQueryItem("x"));
    // percentEscapeURL escapes the non-ASCII character and the space as UTF-8 percent codes but
    // leaves ?, & and = as they are.
    EXPECT_EQ(endpoint::percentEscapeURL("http://h/s?k=龙 1&d=2015-01-01"),
              "http://h/s?k=%E9%BE%99%201&d=2015-01-01");
}

TEST_F(ParserTest, FormAndMultipartPostsReachTheServer)
{
    server.setJson("/form", R"({"code":1})");
    server.setJson("/upload", R"({"code":1})");
    Calls calls;
    auto form = DataManager::requestWithURL(server.url("/form"), [&](const DataRequestPtr&, bool ok) {
        calls.oks.push_back(ok);
    });
    // Form fields go URL-encoded; the reply content with & and = must come back intact.
    endpoint::setFormPost(form, {{"userId", "12"}, {"replyContent", "好 & =ok"}});
    form->startAsynchronous();
    auto upload = DataManager::requestWithURL(server.url("/upload"), [&](const DataRequestPtr&, bool ok) {
        calls.oks.push_back(ok);
    });
    endpoint::setFormPost(upload, {{"title", "t"}});
    // With a file part the post reaches the server as multipart, with the field name, file name
    // and raw bytes in the body.
    endpoint::addFilePart(upload, QByteArray("\xff\xd8jpeg"), "imgfile", "testImage1.jpg", "image/jpeg");
    upload->startAsynchronous();
    ASSERT_TRUE(calls.waitFor(2));
    EXPECT_EQ(calls.oks, (std::vector<bool>{true, true}));
    ASSERT_EQ(server.seen().size(), 2u);
    // The order of the two requests is not assumed; each is checked by its path.
    for (const auto& seen : server.seen()) {
        EXPECT_EQ(seen.method, "POST");
        if (seen.path == "/form") {
            EXPECT_TRUE(seen.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
            const QUrlQuery query(QString::fromUtf8(seen.body));
            EXPECT_EQ(query.queryItemValue("replyContent", QUrl::FullyDecoded), "好 & =ok");
        } else {
            EXPECT_TRUE(seen.headers.value("content-type").startsWith("multipart/form-data"));
            EXPECT_TRUE(seen.body.contains("name=\"imgfile\"; filename=\"testImage1.jpg\""));
            EXPECT_TRUE(seen.body.contains("\xff\xd8jpeg"));
        }
    }
}

TEST(SettingsDefaults, RegistersTheServerAddressWithoutOverwriting)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // With the key removed and no bundle path, registering gives the built-in address; a value set
    // afterwards is not overwritten by registering again, and removing it brings the registered
    // default back.
    defaults.removeObjectForKey(DataManager::kServerAddressKey);
    DataManager::setSettingsBundlePath(QString());
    DataManager::registerDefaultsFromSettingsBundle();
    EXPECT_EQ(defaults.stringForKey(DataManager::kServerAddressKey), "http://127.0.0.1:18080/");

    defaults.setObject(QString("http://10.0.0.2/"), DataManager::kServerAddressKey);
    DataManager::registerDefaultsFromSettingsBundle();
    EXPECT_EQ(defaults.stringForKey(DataManager::kServerAddressKey), "http://10.0.0.2/");
    defaults.removeObjectForKey(DataManager::kServerAddressKey);
    EXPECT_EQ(defaults.stringForKey(DataManager::kServerAddressKey), "http://127.0.0.1:18080/");
}

TEST(SettingsDefaults, MissingBundleRegistersNothing)
{
    QTemporaryDir dir;
    // A bundle path that does not exist registers nothing: a key absent from the registered
    // defaults reads as before. The path is reset to empty afterwards.
    DataManager::setSettingsBundlePath(dir.filePath("missing"));
    platform::UserDefaults::standardUserDefaults().registerDefaults({{"OtherKey", QString()}});
    const QVariant before = platform::UserDefaults::standardUserDefaults().objectForKey("OnlyInBundle");
    DataManager::registerDefaultsFromSettingsBundle();
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().objectForKey("OnlyInBundle"), before);
    DataManager::setSettingsBundlePath(QString());
}

// The shared instance lives for the whole process, and other tests of this
// program use it (a positioning datagram stamps its lastInMuseumDate), so its
// state on first use is checked in a process of its own, where this is the
// first use whatever ran before.
TEST(SharedInstance, OneInstanceStartingOutsideTheMuseum)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh run of this program, not a fork of this one
    // Exit code 0 only when both calls give the same instance and lastInMuseumDate is still 0; 2
    // means two instances and 3 a date already set. std::_Exit ends the child at once without
    // running destructors or exit handlers.
    EXPECT_EXIT(
        {
            DataManager& first = DataManager::shareDataManager();
            const bool same = &first == &DataManager::shareDataManager();
            std::_Exit(!same ? 2 : first.lastInMuseumDate() == 0.0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    // The earlier style is put back for the death tests that follow.
    GTEST_FLAG_SET(death_test_style, style);

    // In this process: one instance, and what is set on it stays; the address
    // is put back for the tests that follow.
    DataManager& shared = DataManager::shareDataManager();
    EXPECT_EQ(&shared, &DataManager::shareDataManager());
    const QString saved = shared.serverAddress();
    shared.setServerAddress("http://127.0.0.1:18080/");
    // Reading through a fresh shareDataManager() call shows the value was set on the one shared
    // instance.
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), "http://127.0.0.1:18080/");
    shared.setServerAddress(saved);
}
