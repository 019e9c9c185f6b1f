/*
 * Builds the requests of endpoint operations and guards their parsers. format() walks a pattern
 * and consumes its FormatArg values in order, asking each for the text its specifier needs.
 * queryValue, percentEscapeURL and makeURL turn that text into a URL. setFormPost and addFilePart
 * make the request a POST. parseGuard runs a parser body, turns its exceptions into a description,
 * and passes that to reportFailure, which shows it only when the request asks for messages.
 */
#include "service/Endpoint.h"

#include <cmath>

namespace endpoint {

QString FormatArg::object() const
{
    if (const auto* v = std::get_if<model::Value>(&value_)) {
        return v->description();
    }
    if (const auto* s = std::get_if<QString>(&value_)) {
        return s->isNull() ? QStringLiteral("(null)") : *s;
    }
    if (const auto* n = std::get_if<qint64>(&value_)) {
        return QString::number(*n);
    }
    // Double is the only alternative left, so it is described through a JSON number.
    return model::formatDescription(QJsonValue(std::get<double>(value_)));
}

QString FormatArg::longValue() const
{
    if (const auto* v = std::get_if<model::Value>(&value_)) {
        return QString::number(v->longLongValue());
    }
    if (const auto* s = std::get_if<QString>(&value_)) {
        return QString::number(model::Value(*s).longLongValue());
    }
    if (const auto* n = std::get_if<qint64>(&value_)) {
        return QString::number(*n);
    }
    return QString::number(model::Value(std::get<double>(value_)).longLongValue());
}

QString FormatArg::intValue() const
{
    if (const auto* v = std::get_if<model::Value>(&value_)) {
        return QString::number(v->intValue());
    }
    if (const auto* s = std::get_if<QString>(&value_)) {
        return QString::number(model::Value(*s).intValue());
    }
    if (const auto* n = std::get_if<qint64>(&value_)) {
        // Keeps only the low 32 bits, so 4294967297 prints "1" and 2147483648 prints
        // "-2147483648".
        return QString::number(qint32(quint32(quint64(*n))));
    }
    return QString::number(model::Value(std::get<double>(value_)).intValue());
}

QString FormatArg::floatValue() const
{
    double d = 0;
    if (const auto* v = std::get_if<model::Value>(&value_)) {
        d = v->doubleValue();
    } else if (const auto* s = std::get_if<QString>(&value_)) {
        d = model::Value(*s).doubleValue();
    } else if (const auto* n = std::get_if<qint64>(&value_)) {
        d = double(*n);
    } else {
        d = std::get<double>(value_);
    }
    // The C "%f" conversion always gives six decimals, so 2.5 becomes "2.500000".
    return QString::asprintf("%f", d);
}

// For example, "%@%@?userId=%li" with "S/", "museum/app/things" and 42 gives
// "S/museum/app/things?userId=42". Values beyond the last specifier are never read.
QString format(const QString& pattern, std::initializer_list<FormatArg> args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    const int n = int(pattern.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        // A '%' that ends the pattern has nothing after it to read, so it is copied as it is.
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        int j = i + 1;
        if (pattern[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        // Any number of 'l' characters selects the 64-bit form, so "%li", "%ld" and "%lld" all
        // format the same way.
        int longs = 0;
        while (j < n && pattern[j] == u'l') {
            ++longs;
            ++j;
        }
        // A pattern that ends in "%l..." is copied through unchanged, and no value is consumed.
        if (j >= n) {
            out += pattern.mid(i);
            break;
        }
        const QChar spec = pattern[j];
        // An unknown specifier such as "%s" is copied with its 'l' characters and takes no value,
        // so the values after it stay lined up with the later specifiers.
        if (spec != u'@' && spec != u'i' && spec != u'd' && spec != u'f') {
            out += pattern.mid(i, j - i + 1);
            i = j;
            continue;
        }
        // This throw is the only check on the count; having too few values fails here.
        if (next == args.end()) {
            throw model::ReadError("format has more specifiers than values");
        }
        const FormatArg& arg = *next++;
        if (spec == u'@') {
            out += arg.object();
        } else if (spec == u'f') {
            out += arg.floatValue();
        } else {
            // With no 'l', "%i" and "%d" go through intValue and its 32-bit truncation.
            out += longs > 0 ? arg.longValue() : arg.intValue();
        }
        i = j;
    }
    return out;
}

// With no extra legal characters, only letters, digits and "-._~" survive; everything else is
// escaped from its UTF-8 bytes.
QString queryValue(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString percentEscapeURL(const QString& text)
{
    // Characters that may stand in a URL as they are; everything else
    // (including "%") is escaped.
    static const QByteArray legal = QByteArrayLiteral("!$&'()*+,-./:;=?@_~#[]");
    // The existing "%" of an escaped value is not in the list, so it becomes "%25" and the value
    // is escaped twice.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, legal));
}

QUrl makeURL(const QString& text) { return QUrl(text, QUrl::TolerantMode); }

// A null request is ignored, so callers need not check it.
void setFormPost(const DataRequestPtr& request, const QList<QPair<QString, QString>>& values)
{
    if (!request) {
        return;
    }
    request->setRequestMethod(QStringLiteral("POST"));
    for (const auto& value : values) {
        request->addPostValue(value.first, value.second);
    }
}

void addFilePart(const DataRequestPtr& request, const QByteArray& data, const QString& key, const QString& fileName,
                 const QString& contentType)
{
    if (!request) {
        return;
    }
    request->setRequestMethod(QStringLiteral("POST"));
    // The key is the form field the file is sent under.
    request->addData(data, fileName, contentType, key);
}

void reportFailure(const DataRequest* request, const QString& text)
{
    // With no request there is no message, just as there is none with showError off.
    if (request && request->showError()) {
        DataManager::showMessage(text, request->errorDur());
    }
}

// Returns true only when the body returns normally. Both catch clauses produce the same
// description, and exceptions of any other type are not caught here.
bool parseGuard(const DataRequest* request, const std::function<void()>& body, QString* errorText)
{
    QString description;
    try {
        body();
        return true;
    } catch (const model::ReadError& failure) {
        description = QString::fromUtf8(failure.what());
    } catch (const std::exception& failure) {
        description = QString::fromUtf8(failure.what());
    }
    // The out-parameter is optional; the message is reported either way.
    if (errorText) {
        *errorText = description;
    }
    reportFailure(request, description);
    return false;
}

} // namespace endpoint
