#pragma once

#include "model/Value.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// A subject under which visitors ask the experts. The subject picker also
// makes one by hand, without a key and named "所有", for all subjects.
class ExpertSubjectItem {
public:
    // The key the expert operations send (JSON "key").
    const QString& key() const { return key_; }
    void setKey(const QString& t) { key_ = t; }
    // Display name (JSON "value").
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }

    // Appends the subjects of the "result" list one by one, so that after a
    // reading failure `into` holds the subjects read before it.
    static void readSubjects(const QJsonValue& result, QList<std::shared_ptr<ExpertSubjectItem>>& into);

private:
    QString key_;
    QString name_;
};
using ExpertSubjectItemPtr = std::shared_ptr<ExpertSubjectItem>;

// An expert of a subject.
class ExpertItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }

    // Appends the experts of "result"."data" one by one (no "data": none).
    static void readExperts(const QJsonValue& result, QList<std::shared_ptr<ExpertItem>>& into);

private:
    model::Value sid_;
    QString name_;
};
using ExpertItemPtr = std::shared_ptr<ExpertItem>;
