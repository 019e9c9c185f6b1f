#pragma once

#include "model/Value.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {
class Archiver;
class Unarchiver;
} // namespace platform

class ExhibitItem;
using ExhibitItemPtr = std::shared_ptr<ExhibitItem>;

// An exhibit of the collection: a short form from the keyword search and the
// related exhibits, a full form from its detail, and a list form from the
// portraits of a specimen and the exhibits of a group.
class ExhibitItem {
public:
    ExhibitItem() = default;

    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const QString& iconPath() const { return iconPath_; }
    void setIconPath(const QString& t) { iconPath_ = t; }
    const QString& code() const { return code_; }
    void setCode(const QString& t) { code_ = t; }
    const QString& latinName() const { return latinName_; }
    void setLatinName(const QString& t) { latinName_ = t; }
    const QString& englishName() const { return englishName_; }
    void setEnglishName(const QString& t) { englishName_ = t; }
    const QString& popularName() const { return popularName_; }
    void setPopularName(const QString& t) { popularName_ = t; }
    const QString& age() const { return age_; }
    void setAge(const QString& t) { age_ = t; }
    const QString& gathering() const { return gathering_; }
    void setGathering(const QString& t) { gathering_ = t; }
    const QString& summary() const { return summary_; }
    void setSummary(const QString& t) { summary_ = t; }
    const QString& tName() const { return tName_; }
    void setTName(const QString& t) { tName_ = t; }
    // Id of the specimen behind the exhibit (the name is spelled so).
    const model::Value& sepicmenId() const { return sepicmenId_; }
    void setSepicmenId(const model::Value& v) { sepicmenId_ = v; }
    bool haveStory() const { return haveStory_; }
    void setHaveStory(bool b) { haveStory_ = b; }
    const model::Value& relationRegionId() const { return relationRegionId_; }
    void setRelationRegionId(const model::Value& v) { relationRegionId_ = v; }
    const model::Value& infoId() const { return infoId_; }
    void setInfoId(const model::Value& v) { infoId_ = v; }
    // Never filled by the server; carried in the stored form only.
    const QString& region() const { return region_; }
    void setRegion(const QString& t) { region_ = t; }
    const QString& catalog() const { return catalog_; }
    void setCatalog(const QString& t) { catalog_ = t; }
    int relation() const { return relation_; }
    void setRelation(int r) { relation_ = r; }
    const QStringList& pics() const { return pics_; }
    void setPics(const QStringList& p) { pics_ = p; }
    const QString& status() const { return status_; }
    void setStatus(const QString& t) { status_ = t; }

    // The three forms of the replies; each throws model::ReadError for a value
    // of the wrong kind.
    static ExhibitItemPtr fromSearch(const QJsonObject& o);
    static ExhibitItemPtr fromDetail(const QJsonObject& o);
    static ExhibitItemPtr fromList(const QJsonObject& o);
    // Lists append one record at a time so that a failure keeps what was read.
    static void readSearchList(const QJsonValue& result, QList<ExhibitItemPtr>& into);
    static void readList(const QJsonValue& result, QList<ExhibitItemPtr>& into);
    // The detail "result"; an absent result gives an empty record.
    static ExhibitItemPtr readDetail(const QJsonValue& result);

    // The stored form: twenty keys, one per field.
    static QString archiveClassName() { return QStringLiteral("ExhibitItem"); }
    void encodeWithCoder(platform::Archiver& coder) const;
    void initWithCoder(const platform::Unarchiver& coder);

    // The user-defaults key under which the collection search keeps the
    // exhibit last shown at the centre of its result.
    static constexpr const char* kVisualSearchExhibitItem = "kVisualSearchExhibitItem";
    static void storeVisualSearchExhibitItem(const ExhibitItemPtr& item);
    // Nothing when nothing is stored or the stored data cannot be read.
    static ExhibitItemPtr visualSearchExhibitItem();

private:
    model::Value sid_;
    QString name_;
    QString iconPath_;
    QString code_;
    QString latinName_;
    QString englishName_;
    QString popularName_;
    QString age_;
    QString gathering_;
    QString summary_;
    QString tName_;
    model::Value sepicmenId_;
    bool haveStory_ = false;
    model::Value relationRegionId_;
    model::Value infoId_;
    QString region_;
    QString catalog_;
    int relation_ = 0;
    QStringList pics_;
    QString status_;
};
