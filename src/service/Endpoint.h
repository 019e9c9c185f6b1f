#pragma once

// The pieces every endpoint operation of DataManager is made of:
//
//   DataRequestPtr DataManager::loadThingsWithUser(const User& user, ThingsCallback callback)
//   {
//       const QString text = endpoint::format("%@%@?userId=%li",
//           {DataManager::shareDataManager().serverAddress(), "museum/app/things", user.sid});
//       return requestWithURL(endpoint::makeURL(text),
//                             endpoint::thenParse<Things>(callback, &DataManager::convertToThingsWithRequest));
//   }
//
//   void DataManager::convertToThingsWithRequest(const DataRequestPtr& request, ThingsCallback callback)
//   {
//       endpoint::parseRequest<Things>(request, callback, [](const QJsonObject& json, Things& result) {
//           for (const auto& entry : model::arrayOf(json.value("result"))) { ... }
//       });
//   }
//
// Values that come from outside (typed text, names) go into a query through
// queryValue(), which escapes every character that could end the value or
// start another one.

#include "model/MissingRecord.h"
#include "model/Value.h"
#include "service/DataManager.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <initializer_list>
#include <variant>

namespace endpoint {

// One argument of format(): a reply value (ids as the server sent them), a
// text, an integer or a floating-point number.
class FormatArg {
public:
    FormatArg(const model::Value& v)
        : value_(v)
    {}
    FormatArg(const QString& s)
        : value_(s)
    {}
    FormatArg(const char* s)
        : value_(QString::fromUtf8(s))
    {}
    FormatArg(int n)
        : value_(qint64(n))
    {}
    FormatArg(long n)
        : value_(qint64(n))
    {}
    FormatArg(long long n)
        : value_(qint64(n))
    {}
    FormatArg(double d)
        : value_(d)
    {}
    FormatArg(float f)
        : value_(double(f))
    {}

    // "%@": the text, a value's description ("(null)" when absent).
    QString object() const;
    // "%li" / "%ld" / "%lld": the 64-bit integer value.
    QString longValue() const;
    // "%i" / "%d": the 32-bit integer value.
    QString intValue() const;
    // "%f": six decimals.
    QString floatValue() const;

private:
    std::variant<model::Value, QString, qint64, double> value_;
};

// Fills an endpoint's pattern, as printf-style formats do, for the
// specifiers the endpoints use (%@ writes a value's text): %@, %i, %d, %li, %ld, %lld, %f and %%. Throws
// model::ReadError for a value of the wrong kind (a list where an id belongs).
QString format(const QString& pattern, std::initializer_list<FormatArg> args);

// Percent-encodes one query value as UTF-8: everything but letters, digits
// and "-._~" is escaped, so "&", "=", "#", "?" and "%" stay inside the value.
QString queryValue(const QString& text);
// Escapes a whole formatted URL as UTF-8 (spaces, CJK text, quotes...), as
// the server expects it of operations carrying free text; "%" is escaped
// too, so do not combine it with queryValue().
QString percentEscapeURL(const QString& text);
// The URL of a formatted text (tolerant: unescaped spaces and CJK become
// their escapes).
QUrl makeURL(const QString& text);

// Turns a request into a form POST of `values`; it is sent form-encoded,
// or as a multipart form once a file part is added.
void setFormPost(const DataRequestPtr& request, const QList<QPair<QString, QString>>& values);
void addFilePart(const DataRequestPtr& request, const QByteArray& data, const QString& key, const QString& fileName,
                 const QString& contentType);

// A record argument that may be missing: its fields read as nothing, so the
// operation still builds its request, with "(null)" for a "%@" id and 0 for
// "%li". Every operation reads its record arguments this way.
using model::fieldsOf;

// The museum server the operations ask (ending in "/").
inline QString server() { return DataManager::shareDataManager().serverAddress(); }
// The visitor's id for "%li" (0 without a visitor).
inline model::Value userId(const UserPtr& user) { return fieldsOf(user).sid; }

// The request of an operation that has nothing to act on (an account
// operation without a visitor): once started it reports (nothing, NO) at the
// next event-loop pass, with no overlay and no message, and sends nothing.
template <class T> DataRequestPtr nothingToAskFor(std::function<void(T, bool)> callback)
{
    DataRequestPtr request = QVDataManager::requestWithURL(QUrl(), [callback](const DataRequestPtr&, bool) {
        if (callback) {
            callback(T{}, false);
        }
    });
    request->setShowHUD(false);
    request->setShowError(false);
    return request;
}

// Runs a parser body. A reading failure (model::ReadError or any other
// exception) gives false with its description in *errorText, shown with
// DataManager::showMessage when the request's showError is on.
bool parseGuard(const DataRequest* request, const std::function<void()>& body, QString* errorText = nullptr);

// Shows `text` for the request's errorDur when its showError is on.
void reportFailure(const DataRequest* request, const QString& text);

// The common parser: the request's JSON (without nulls) goes to `read`,
// which fills `result` (what it built before a failure stays there); the
// callback gets (result, ok) once. An unreadable body or a reading failure
// gives ok = NO and its description as the message (showError on).
template <class T>
void parseRequest(const DataRequestPtr& request, const std::function<void(T, bool)>& callback,
                  const std::function<void(const QJsonObject& json, T& result)>& read)
{
    DataManager::convertToJsonWithRequest(request, [&](const QJsonObject& json, const QString& error, bool ok) {
        T result{};
        if (!ok) {
            reportFailure(request.get(), error);
        } else {
            ok = parseGuard(request.get(), [&] { read(json, result); });
        }
        if (callback) {
            callback(std::move(result), ok);
        }
    });
}

// The wrapper's callback of an endpoint: when the request passed the
// reply-code check its parser runs and passes its result on; otherwise the
// caller gets (nothing, NO) and no parser runs.
template <class T, class Parser>
QVDataManager::RequestCallback thenParse(std::function<void(T, bool)> callback, Parser parser)
{
    return [callback, parser](const DataRequestPtr& request, bool ok) {
        if (!ok) {
            if (callback) {
                callback(T{}, false);
            }
            return;
        }
        parser(request, [callback](T result, bool parsed) {
            if (callback) {
                callback(std::move(result), parsed);
            }
        });
    };
}

} // namespace endpoint
