#pragma once

#include "model/Value.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// A treasure-hunt theme.
class GameThemeItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const QString& titlePic() const { return titlePic_; }
    void setTitlePic(const QString& t) { titlePic_ = t; }
    const QString& introduction() const { return introduction_; }
    void setIntroduction(const QString& t) { introduction_ = t; }

    // Appends the themes of the "result" list one by one, so that after a
    // reading failure `into` holds the themes read before it.
    static void readThemes(const QJsonValue& result, QList<std::shared_ptr<GameThemeItem>>& into);

private:
    model::Value sid_;
    QString title_;
    QString titlePic_;
    QString introduction_;
};
using GameThemeItemPtr = std::shared_ptr<GameThemeItem>;
