#include "service/NullFreeJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cstring>
#include <vector>

namespace nullfree {

namespace {

// Deeper text is left to the reader (which has a limit of its own).
constexpr int kMaxDepth = 256;

struct Span {
    qsizetype start;
    qsizetype length;
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The bytes a string goes on over (all but the quote, the backslash and
// control characters) and those a number is made of, looked up in a table
// rather than compared one by one: most of a reply is strings and numbers.
struct ByteClasses {
    bool inString[256] = {};
    bool inNumber[256] = {};
    constexpr ByteClasses()
    {
        for (int c = 0x20; c < 256; ++c) {
            inString[c] = c != '"' && c != '\\';
        }
        for (int c = '0'; c <= '9'; ++c) {
            inNumber[c] = true;
        }
        for (char c : {'-', '+', '.', 'e', 'E'}) {
            inNumber[static_cast<unsigned char>(c)] = true;
        }
    }
};
constexpr ByteClasses kBytes;

// Whether a name may be cut: printable ASCII, which the reader takes as it is.
bool isPlainAscii(const char* text, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x7F) {
            return false;
        }
    }
    return true;
}

// One pass over the text: checks the JSON grammar (strictly around what it
// cuts, loosely elsewhere: the reader checks the rest) and notes the byte
// ranges of the null members of objects.
class Scanner {
public:
    explicit Scanner(const QByteArray& text)
        : b_(text.constData())
        , n_(text.size())
    {}

    bool run(QStringList* topLevelNulls)
    {
        topLevelNulls_ = topLevelNulls;
        skipSpace();
        if (p_ >= n_ || b_[p_] != '{' || !object(0)) {
            return false;
        }
        skipSpace();
        return p_ == n_;
    }

    const std::vector<Span>& drops() const { return drops_; }

private:
    void skipSpace()
    {
        while (p_ < n_ && isSpace(b_[p_])) {
            ++p_;
        }
    }

    // Cuts [from, to); ranges come in order and never overlap.
    void drop(qsizetype from, qsizetype to) { drops_.push_back({from, to - from}); }

    bool value(int depth)
    {
        if (depth > kMaxDepth || p_ >= n_) {
            return false;
        }
        switch (b_[p_]) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"': {
            bool escaped = false;
            return string(&escaped);
        }
        case 't':
            return literal("true", 4);
        case 'f':
            return literal("false", 5);
        case 'n':
            return literal("null", 4);
        default:
            return number();
        }
    }

    bool literal(const char* word, qsizetype length)
    {
        if (p_ + length > n_ || std::memcmp(b_ + p_, word, size_t(length)) != 0) {
            return false;
        }
        p_ += length;
        return true;
    }

    bool number()
    {
        const qsizetype start = p_;
        while (p_ < n_ && kBytes.inNumber[static_cast<unsigned char>(b_[p_])]) {
            ++p_;
        }
        return p_ > start;
    }

    // At the opening quote. A name without escapes compares bytewise.
    bool string(bool* escaped)
    {
        ++p_;
        *escaped = false;
        for (;;) {
            while (p_ < n_ && kBytes.inString[static_cast<unsigned char>(b_[p_])]) {
                ++p_;
            }
            if (p_ >= n_) {
                return false;
            }
            const char c = b_[p_];
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c != '\\') {
                return false; // a control character
            }
            *escaped = true;
            p_ += 2;
        }
    }

    bool array(int depth)
    {
        ++p_;
        skipSpace();
        if (p_ < n_ && b_[p_] == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            if (!value(depth + 1)) {
                return false;
            }
            skipSpace();
            if (p_ >= n_) {
                return false;
            }
            if (b_[p_] == ']') {
                ++p_;
                return true;
            }
            if (b_[p_] != ',') {
                return false;
            }
            ++p_;
            skipSpace();
        }
    }

    bool object(int depth)
    {
        ++p_;
        skipSpace();
        if (p_ < n_ && b_[p_] == '}') {
            ++p_;
            return true;
        }
        const size_t namesMark = names_.size();
        const size_t droppedMark = dropped_.size();
        bool anyEscaped = false;
        int kept = 0;
        qsizetype commaBefore = -1; // the comma before the current member
        for (;;) {
            if (p_ >= n_ || b_[p_] != '"') {
                return false;
            }
            const qsizetype nameStart = p_;
            bool escaped = false;
            if (!string(&escaped)) {
                return false;
            }
            const Span name{nameStart + 1, p_ - nameStart - 2};
            names_.push_back(name);
            anyEscaped = anyEscaped || escaped;
            skipSpace();
            if (p_ >= n_ || b_[p_] != ':') {
                return false;
            }
            ++p_;
            skipSpace();
            if (p_ + 4 <= n_ && std::memcmp(b_ + p_, "null", 4) == 0) {
                const qsizetype valueEnd = p_ + 4;
                p_ = valueEnd;
                skipSpace();
                if (escaped || !isPlainAscii(b_ + name.start, name.length) || p_ >= n_ ||
                    (b_[p_] != ',' && b_[p_] != '}')) {
                    return false;
                }
                const bool last = b_[p_] == '}';
                dropped_.push_back(name);
                if (depth == 0) {
                    topLevelNulls_->append(QString::fromLatin1(b_ + name.start, name.length));
                }
                // With a kept member before it, the member goes with the
                // comma before it; otherwise with the comma after it.
                if (kept > 0) {
                    drop(commaBefore, valueEnd);
                } else {
                    drop(nameStart, last ? valueEnd : p_ + 1);
                }
                commaBefore = p_;
                ++p_;
                if (last) {
                    break;
                }
                skipSpace();
                continue;
            }
            if (!value(depth + 1)) {
                return false;
            }
            ++kept;
            skipSpace();
            if (p_ >= n_) {
                return false;
            }
            if (b_[p_] == '}') {
                ++p_;
                break;
            }
            if (b_[p_] != ',') {
                return false;
            }
            commaBefore = p_;
            ++p_;
            skipSpace();
        }
        // A cut name that appears twice in its object would leave the other
        // member where the reader keeps the last one: read such text the
        // plain way. Escaped names cannot be compared bytewise.
        if (dropped_.size() > droppedMark) {
            if (anyEscaped) {
                return false;
            }
            for (size_t d = droppedMark; d < dropped_.size(); ++d) {
                int seen = 0;
                for (size_t k = namesMark; k < names_.size(); ++k) {
                    seen += names_[k].length == dropped_[d].length &&
                            std::memcmp(b_ + names_[k].start, b_ + dropped_[d].start, size_t(dropped_[d].length)) == 0;
                }
                if (seen > 1) {
                    return false;
                }
            }
        }
        names_.resize(namesMark);
        dropped_.resize(droppedMark);
        return true;
    }

    const char* b_;
    qsizetype n_;
    qsizetype p_ = 0;
    std::vector<Span> drops_;
    // Member names of the objects being scanned, innermost last, and the
    // names cut from them.
    std::vector<Span> names_;
    std::vector<Span> dropped_;
    QStringList* topLevelNulls_ = nullptr;
};

void cleanObject(QJsonObject& object);
void cleanArray(QJsonArray& array);

// The plain way edits the parsed containers in place. A nested container is
// first taken out of its parent's slot (which holds null meanwhile), so that
// it is not shared and editing it copies nothing; then it goes back.
void cleanInSlot(QJsonValueRef slot)
{
    if (slot.isObject()) {
        QJsonObject inner = slot.toObject();
        slot = QJsonValue();
        cleanObject(inner);
        slot = inner;
    } else if (slot.isArray()) {
        QJsonArray inner = slot.toArray();
        slot = QJsonValue();
        cleanArray(inner);
        slot = inner;
    }
}

void cleanObject(QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end();) {
        if (it.value().isNull()) {
            it = object.erase(it);
            continue;
        }
        cleanInSlot(it.value());
        ++it;
    }
}

// Null elements of a list stay; objects and lists inside it are cleaned.
void cleanArray(QJsonArray& array)
{
    for (auto it = array.begin(); it != array.end(); ++it) {
        cleanInSlot(*it);
    }
}

Reading readPlain(const QByteArray& body)
{
    Reading reading;
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        reading.kind = Reading::Kind::NotJson;
        reading.parseError = error.errorString();
        return reading;
    }
    if (doc.isArray()) {
        reading.kind = Reading::Kind::List;
        return reading;
    }
    if (!doc.isObject()) {
        reading.kind = Reading::Kind::Other;
        return reading;
    }
    reading.kind = Reading::Kind::Object;
    reading.object = doc.object();
    doc = QJsonDocument(); // the object alone holds the parse
    for (auto it = reading.object.constBegin(); it != reading.object.constEnd(); ++it) {
        if (it.value().isNull()) {
            reading.topLevelNulls.append(it.key());
        }
    }
    cleanObject(reading.object);
    return reading;
}

} // namespace

bool dropNullMembers(const QByteArray& body, QByteArray* filtered, QStringList* topLevelNulls)
{
    Scanner scanner(body);
    QStringList nulls;
    if (!scanner.run(&nulls)) {
        return false;
    }
    if (scanner.drops().empty()) {
        *filtered = body; // shared, not copied
    } else {
        QByteArray out;
        qsizetype cut = 0;
        for (const Span& span : scanner.drops()) {
            cut += span.length;
        }
        out.reserve(body.size() - cut);
        qsizetype from = 0;
        for (const Span& span : scanner.drops()) {
            out.append(body.constData() + from, span.start - from);
            from = span.start + span.length;
        }
        out.append(body.constData() + from, body.size() - from);
        *filtered = std::move(out);
    }
    *topLevelNulls = std::move(nulls);
    return true;
}

Reading read(const QByteArray& body)
{
    QByteArray filtered;
    QStringList nulls;
    if (dropNullMembers(body, &filtered, &nulls)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(filtered, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            Reading reading;
            reading.kind = Reading::Kind::Object;
            reading.object = doc.object();
            reading.topLevelNulls = std::move(nulls);
            return reading;
        }
    }
    // Not an object, or text the scan or the reader would not vouch for:
    // the reader's own verdict on the body as it came.
    return readPlain(body);
}

} // namespace nullfree
