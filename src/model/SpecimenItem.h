#pragma once

#include "model/Value.h"

#include <QString>
#include <QStringList>

#include <memory>

// A specimen with its pictures, film and AR marker, for the look-and-study page.
class SpecimenItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const QString& iconPath() const { return iconPath_; }
    void setIconPath(const QString& t) { iconPath_ = t; }
    const QString& introduce() const { return introduce_; }
    void setIntroduce(const QString& t) { introduce_ = t; }
    int locationType() const { return locationType_; }
    void setLocationType(int t) { locationType_ = t; }
    const QString& lookVideoPath() const { return lookVideoPath_; }
    void setLookVideoPath(const QString& t) { lookVideoPath_ = t; }
    const QString& lookARPath() const { return lookARPath_; }
    void setLookARPath(const QString& t) { lookARPath_ = t; }
    const QStringList& lookPics() const { return lookPics_; }
    void setLookPics(const QStringList& p) { lookPics_ = p; }
    const QStringList& studyPics() const { return studyPics_; }
    void setStudyPics(const QStringList& p) { studyPics_ = p; }

    // The specimen "result"; an absent result gives an empty record. Throws
    // model::ReadError for a value of the wrong kind.
    static std::shared_ptr<SpecimenItem> read(const QJsonValue& result);

private:
    model::Value sid_;
    QString name_;
    QString iconPath_;
    QString introduce_;
    int locationType_ = 0;
    QString lookVideoPath_;
    QString lookARPath_;
    QStringList lookPics_;
    QStringList studyPics_;
};
using SpecimenItemPtr = std::shared_ptr<SpecimenItem>;
