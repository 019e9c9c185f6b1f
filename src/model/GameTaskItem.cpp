/*
 * Reads the tasks of a theme from a reply, and stores one task through the keyed archiver as part
 * of the hunt in progress. encodeWithCoder and initWithCoder use the same nine keys. The Value
 * members go through encodeValue and archivedValue; the rest use the coder's typed calls.
 */
#include "model/GameTaskItem.h"

#include "model/RecordReading.h"
#include "platform/KeyedArchiver.h"

using namespace model;

void GameTaskItem::readTasks(const QJsonValue& result, QList<GameTaskItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto task = std::make_shared<GameTaskItem>();
        task->setSid(read::number(o, "id"));
        task->setTid(read::number(o, "tid"));
        task->setTitle(read::text(o, "title"));
        task->setPrompt(read::text(o, "prompt"));
        task->setTitlePic(read::text(o, "titlePic"));
        task->setDesc(read::text(o, "description"));
        task->setScore(read::number(o, "score"));
        task->setStatus(read::boolean(o, "status"));
        return task;
    });
}

void GameTaskItem::encodeWithCoder(platform::Archiver& coder) const
{
    encodeValue(coder, "sid", sid_);
    encodeValue(coder, "tid", tid_);
    coder.encode("title", title_);
    coder.encode("prompt", prompt_);
    coder.encode("titlePic", titlePic_);
    coder.encode("desc", desc_);
    encodeValue(coder, "score", score_);
    coder.encode("status", status_);
    // The picture is written as its QImage, and initWithCoder turns it back into a
    // platform::Image.
    coder.encode("blurImage", blurImage_.qimage());
}

void GameTaskItem::initWithCoder(const platform::Unarchiver& coder)
{
    sid_ = archivedValue(coder, "sid");
    tid_ = archivedValue(coder, "tid");
    title_ = coder.decodeString("title");
    prompt_ = coder.decodeString("prompt");
    titlePic_ = coder.decodeString("titlePic");
    desc_ = coder.decodeString("desc");
    score_ = archivedValue(coder, "score");
    status_ = coder.decodeBool("status");
    const QImage blur = coder.decodeImage("blurImage");
    // A null decoded image, such as one that was never archived, leaves an empty platform::Image
    // instead of wrapping the null QImage.
    blurImage_ = blur.isNull() ? platform::Image() : platform::Image::fromQImage(blur);
}
