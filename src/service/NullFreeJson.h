#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Reading a reply body once, without its null members. The records read an
// absent member and a null one alike, so every null member of an object is
// dropped, at any depth; null elements of lists stay.
//
// Walking a parsed QJsonObject to drop them costs more than the parse
// itself, so the nulls are dropped from the text before the one parse: a
// scan checks the grammar and cuts each `"name": null` member (with its
// comma) out of the bytes, and the reader never builds them. Anything the
// scan cannot vouch for (not an object, a name with escapes, a dropped name
// that appears twice in its object, text the reader refuses) is read the
// plain way instead: parse, then drop the nulls from the tree. Both ways give
// the same result.
namespace nullfree {

struct Reading {
    enum class Kind { NotJson, List, Object, Other };
    Kind kind = Kind::NotJson;
    // The reader's error for a body that is not JSON.
    QString parseError;
    // The top-level object without nulls (empty unless kind is Object).
    QJsonObject object;
    // Names of the top-level members that were null (the reply envelope
    // tells a null "code" from an absent one).
    QStringList topLevelNulls;
};

Reading read(const QByteArray& body);

// The fast way alone: `body` without the null members of its objects, or
// false when the scan cannot vouch for the text (then nothing is written).
// `topLevelNulls` gets the names of the top-level members dropped.
bool dropNullMembers(const QByteArray& body, QByteArray* filtered, QStringList* topLevelNulls);

} // namespace nullfree
