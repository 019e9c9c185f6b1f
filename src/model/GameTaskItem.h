#pragma once

#include "model/Value.h"
#include "platform/Image.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

namespace platform {
class Archiver;
class Unarchiver;
} // namespace platform

// A task of a treasure-hunt theme; archived as part of the hunt in progress.
class GameTaskItem {
public:
    // Sent by start and check.
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    // The theme the task belongs to.
    const model::Value& tid() const { return tid_; }
    void setTid(const model::Value& v) { tid_ = v; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    // What the visitor must find.
    const QString& prompt() const { return prompt_; }
    void setPrompt(const QString& t) { prompt_ = t; }
    const QString& titlePic() const { return titlePic_; }
    void setTitlePic(const QString& t) { titlePic_ = t; }
    // JSON "description".
    const QString& desc() const { return desc_; }
    void setDesc(const QString& t) { desc_ = t; }
    // Community points for finding the target.
    const model::Value& score() const { return score_; }
    void setScore(const model::Value& v) { score_ = v; }
    // The visitor has completed the task.
    bool status() const { return status_; }
    void setStatus(bool b) { status_ = b; }
    // Blurred picture the game screen makes for a task not yet completed.
    const platform::Image& blurImage() const { return blurImage_; }
    void setBlurImage(const platform::Image& i) { blurImage_ = i; }

    // Appends the tasks of the "result" list one by one; throws
    // model::ReadError for a value of the wrong kind.
    static void readTasks(const QJsonValue& result, QList<std::shared_ptr<GameTaskItem>>& into);

    static QString archiveClassName() { return QStringLiteral("GameTaskItem"); }
    void encodeWithCoder(platform::Archiver& coder) const;
    void initWithCoder(const platform::Unarchiver& coder);

private:
    model::Value sid_;
    model::Value tid_;
    QString title_;
    QString prompt_;
    QString titlePic_;
    QString desc_;
    model::Value score_;
    bool status_ = false;
    platform::Image blurImage_;
};
using GameTaskItemPtr = std::shared_ptr<GameTaskItem>;
