// Readers of the community's replies: post lists and details, groups,
// subjects, experts, comment pages; the pinned-post merge and the channels.
#include "model/CommentContent.h"
#include "model/ExpertItem.h"
#include "model/InterestGroupItem.h"
#include "model/PostItem.h"

#include "JsonTestSupport.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using testsupport::json;

// Parses "yyyy-MM-dd HH:mm:ss" as local time, the form the text dates of posts, groups and
// comments are compared against.
QDateTime local(const char* text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss"); }

// channel defaults to 1 and goes to fromListEntry. When it is nonzero it sets postType, as the
// channel test shows.
PostItemPtr listPost(const char* object, int channel = 1)
{
    return PostItem::fromListEntry(json(object).toObject(), channel);
}

} // namespace

// Each field takes the last member present among its alternates. Content checks postContent,
// replyContent, then content; the nickname checks postUserName then userName; the sid checks
// postUserId then userId; the portrait checks postPortrait then portrait.
TEST(PostListEntry, ContentAndAuthorTakeTheLastPresentMember)
{
    struct Case {
        const char* object;
        const char* content;
        const char* nickname;
        const char* sid;
        const char* portrait;
    };
    // With none of its keys present a text field is a null QString and the sid prints "(null)"; a
    // numeric postUserId 3 and a text userId "7" are both accepted.
    const Case cases[] = {
        {R"({"postContent":"P","replyContent":"R","content":"C"})", "C", nullptr, "(null)", nullptr},
        {R"({"postContent":"P"})", "P", nullptr, "(null)", nullptr},
        {R"({"postContent":"P","replyContent":"R"})", "R", nullptr, "(null)", nullptr},
        {R"({"postUserName":"A","userName":"B","postUserId":3,"userId":"7"})", nullptr, "B", "7", nullptr},
        {R"({"postUserName":"A","postUserId":3,"postPortrait":"p.png"})", nullptr, "A", "3", "p.png"},
        {R"({"postPortrait":"p.png","portrait":"q.png"})", nullptr, nullptr, "(null)", "q.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const PostItemPtr post = listPost(c.object);
        EXPECT_EQ(post->content(), c.content ? QString::fromUtf8(c.content) : QString());
        // user() is set even when the entry has no author member.
        ASSERT_TRUE(post->user());
        EXPECT_EQ(post->user()->nickname, c.nickname ? QString::fromUtf8(c.nickname) : QString());
        EXPECT_EQ(post->user()->sid.description(), c.sid);
        EXPECT_EQ(post->user()->portraitPath, c.portrait ? QString::fromUtf8(c.portrait) : QString());
    }
}

TEST(PostListEntry, EveryRecordHasAnAuthorOfItsOwn)
{
    const PostItemPtr a = listPost(R"({"userName":"A"})");
    const PostItemPtr b = listPost(R"({"userName":"B"})");
    // Two entries never share one author object, so changing one post's user leaves the other
    // untouched.
    EXPECT_NE(a->user(), b->user());
}

TEST(PostListEntry, DatesFromTextAndFromMilliseconds)
{
    // postDate text is read as local time, a "createTime" in milliseconds overrides it, and
    // unparsable text or no date leaves an invalid QDateTime.
    EXPECT_EQ(listPost(R"({"postDate":"2024-05-06 07:08:09"})")->date(), local("2024-05-06 07:08:09"));
    // "createTime" wins over "postDate", to the millisecond.
    const PostItemPtr post = listPost(R"({"postDate":"2024-05-06 07:08:09","createTime":1700000000123})");
    EXPECT_EQ(post->date().toMSecsSinceEpoch(), 1700000000123);
    EXPECT_FALSE(listPost(R"({"postDate":"yesterday"})")->date().isValid());
    EXPECT_FALSE(listPost(R"({})")->date().isValid());
    EXPECT_EQ(listPost(R"({"replyDate":"2024-01-02 03:04:05"})")->replyDate(), local("2024-01-02 03:04:05"));
}

// A nonzero channel becomes postType. Channel 0 takes "type", given as a number or numeric string,
// or 0 when absent. postSourceType is the entry's own "type" or 0 in every case. For example,
// {"type":6} on channel 4 gives postType 4 and source 6.
TEST(PostListEntry, ChannelRule)
{
    struct Case {
        const char* object;
        int channel;
        int postType;
        int sourceType;
    };
    const Case cases[] = {
        {R"({"type":6})", 4, 4, 6},
        {R"({"type":6})", 0, 6, 6},
        {R"({"type":"5"})", 0, 5, 5},
        {R"({})", 0, 0, 0},
        {R"({})", 3, 3, 0},
        {R"({"type":1})", 55, 55, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " as channel " + std::to_string(c.channel));
        const PostItemPtr post = listPost(c.object, c.channel);
        EXPECT_EQ(post->postType(), c.postType);
        EXPECT_EQ(post->postSourceType(), c.sourceType);
    }
}

TEST(PostListEntry, FieldsOfAFullRecord)
{
    // Strings are converted where a flag or code is read: isHot "true" is true, isCorrect "2"
    // becomes replyType 2 and entityId "33" becomes a number. browseNum "9" stays text.
    // replyUserId and replyUserName fill replyUser, and groupId fills typeId.
    const PostItemPtr post = listPost(R"({
        "id": 12, "replyId": "4", "title": "化石", "pics": ["a.jpg", "b.jpg"], "browseNum": "9",
        "praiseNum": 3, "isEssence": 1, "isHot": "true", "isCorrect": "2", "replyTotal": 5,
        "replyUserId": 8, "replyUserName": "回复者", "groupId": 2, "entityType": 1, "entityId": "33"})");
    EXPECT_EQ(post->sid().longLongValue(), 12);
    EXPECT_EQ(post->rid().description(), "4");
    EXPECT_EQ(post->title(), QStringLiteral("化石"));
    EXPECT_EQ(post->picPaths(), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(post->browseNum().description(), "9"); // kept as the reply gave it
    EXPECT_EQ(post->praiseNum().longLongValue(), 3);
    EXPECT_TRUE(post->isEssence());
    EXPECT_TRUE(post->isHot());
    EXPECT_EQ(post->replyType(), 2);
    EXPECT_EQ(post->replyTotal().longLongValue(), 5);
    EXPECT_EQ(post->replyUser()->sid.longLongValue(), 8);
    EXPECT_EQ(post->replyUser()->nickname, QStringLiteral("回复者"));
    EXPECT_EQ(post->typeId().longLongValue(), 2);
    EXPECT_EQ(post->postEntityType(), 1);
    // Read as an integer number.
    EXPECT_TRUE(post->postEntityId().json().isDouble());
    EXPECT_EQ(post->postEntityId().longLongValue(), 33);
}

TEST(PostListEntry, MissingEntityTypeIsMinusOneInListsAndZeroInDetails)
{
    // Without "entityType" a list entry reports -1 and a nil entityId, while a detail reports 0.
    EXPECT_EQ(listPost(R"({"id":1})")->postEntityType(), -1);
    EXPECT_TRUE(listPost(R"({"id":1})")->postEntityId().isNil());
    EXPECT_EQ(PostItem::fromDetail(json(R"({"id":1})"))->postEntityType(), 0);
}

TEST(PostListEntry, WrongKindsAreReadingFailures)
{
    // One wrong kind under one key per entry; "type", "createTime" and "postDate" are kind-checked
    // as well as the text fields.
    for (const char* object : {R"({"pics":"a.jpg"})", R"({"title":["x"]})", R"({"type":{}})", R"({"id":[1]})",
             R"({"createTime":[1]})", R"({"postDate":{}})"}) {
        SCOPED_TRACE(object);
        EXPECT_THROW(listPost(object), model::ReadError);
    }
}

TEST(PostDetail, ReadsOnlyThePostMembersAndItsOwnType)
{
    // The detail reader takes only the post* author keys, so "userName" B and "content" "other"
    // are skipped. It also skips replyId and isCorrect, leaving rid nil and replyType 0. Its
    // "type" string "3" becomes postType 3 with no channel involved.
    const PostItemPtr post = PostItem::fromDetail(json(R"({
        "id": 5, "postDate": "2024-05-06 07:08:09", "createTime": 1, "postUserId": 2, "postUserName": "A",
        "userName": "B", "postPortrait": "p.png", "postContent": "正文", "content": "other", "replyId": 9,
        "isCorrect": 1, "type": "3", "pics": ["x.jpg"], "groupId": 4})"));
    EXPECT_EQ(post->sid().longLongValue(), 5);
    EXPECT_EQ(post->date(), local("2024-05-06 07:08:09"));
    EXPECT_EQ(post->user()->nickname, "A");
    EXPECT_EQ(post->user()->sid.longLongValue(), 2);
    EXPECT_EQ(post->user()->portraitPath, "p.png");
    EXPECT_EQ(post->content(), QStringLiteral("正文"));
    EXPECT_TRUE(post->rid().isNil());
    EXPECT_EQ(post->replyType(), 0);
    EXPECT_EQ(post->postType(), 3);
    EXPECT_EQ(post->picPaths(), QStringList{"x.jpg"});
    EXPECT_EQ(post->typeId().longLongValue(), 4);
    EXPECT_EQ(PostItem::fromDetail(json("{}"))->postType(), 0);
    // A detail result that is not an object fails.
    EXPECT_THROW(PostItem::fromDetail(json("[1]")), model::ReadError);
}

TEST(PostPage, HeaderAndRecords)
{
    struct Case {
        const char* result;
        qint64 total;
        int records;
    };
    // total comes back as a number in every case, including "25" given as text and 0 when absent.
    // Every record takes postType from the channel passed to readPage, 2 here.
    const Case cases[] = {
        {R"({"total":"25","pagesize":30,"currentpage":1,"data":[{"id":1},{"id":2}]})", 25, 2},
        {R"({"total":3,"data":[]})", 3, 0},
        {R"({"total":3})", 3, 0},
        {R"({})", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        PageItem<PostItem> page;
        PostItem::readPage(json(c.result), 2, page);
        EXPECT_EQ(page.total().longLongValue(), c.total);
        EXPECT_TRUE(page.total().json().isDouble());
        EXPECT_EQ(page.datas().size(), c.records);
        for (const PostItemPtr& post : page.datas()) {
            EXPECT_EQ(post->postType(), 2);
        }
    }
    PageItem<PostItem> page;
    // pagesize "30" keeps its text form while currentpage 2 stays numeric.
    PostItem::readPage(json(R"({"pagesize":"30","currentpage":2})"), 1, page);
    EXPECT_EQ(page.pageSize().description(), "30");
    EXPECT_EQ(page.currentPage().longLongValue(), 2);
    // Failing pages: data not an array, a record that is not an object, a result that is an array
    // or string, and total given as an array.
    for (const char* bad : {R"({"data":{}})", R"({"data":[1]})", R"([])", R"("x")", R"({"total":[]})"}) {
        SCOPED_TRACE(bad);
        PageItem<PostItem> failed;
        EXPECT_THROW(PostItem::readPage(json(bad), 1, failed), model::ReadError);
    }
}

// insertPinnedPosts puts the pinned posts, in their own order, ahead of the page's records and
// leaves total untouched. No pinned posts leave the page as it was, and an empty page ends up
// holding only the pinned posts.
TEST(PostPage, PinnedPostsGoInFrontOfTheOrdinaryOnes)
{
    auto post = [](int id) {
        auto p = std::make_shared<PostItem>();
        p->setSid(model::Value(id));
        return p;
    };
    auto ids = [](const PageItem<PostItem>& page) {
        QList<qint64> out;
        for (const PostItemPtr& p : page.datas()) {
            out.append(p->sid().longLongValue());
        }
        return out;
    };
    PageItem<PostItem> page;
    page.setTotal(model::Value(2));
    page.setDatas({post(3), post(4)});
    PostItem::insertPinnedPosts(page, {post(1), post(2)});
    EXPECT_EQ(ids(page), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(page.total().longLongValue(), 2); // the ordinary list's counts stay

    PageItem<PostItem> noPinned;
    noPinned.setDatas({post(3)});
    PostItem::insertPinnedPosts(noPinned, {});
    EXPECT_EQ(ids(noPinned), (QList<qint64>{3}));

    PageItem<PostItem> onlyPinned;
    PostItem::insertPinnedPosts(onlyPinned, {post(1)});
    EXPECT_EQ(ids(onlyPinned), (QList<qint64>{1}));
}

TEST(PostItemChannels, PathsOfEveryChannel)
{
    // Codes 1 to 6 and 55 map to relative paths; 0, 7 and -1 give a null QString.
    const std::pair<int, const char*> table[] = {
        {0, nullptr},
        {1, "museum/app/community/interestgroup"},
        {2, "museum/app/community/activityparty"},
        {3, "museum/app/community/specialist"},
        {4, "museum/app/complain/takingphoto"},
        {5, "museum/app/sharing/exhibit"},
        {6, "museum/app/community/complain"},
        {55, "museum/app/community/exhibit"},
        {7, nullptr},
        {-1, nullptr},
    };
    for (const auto& [code, path] : table) {
        EXPECT_EQ(PostItem::channelPath(code), path ? QString::fromLatin1(path) : QString()) << code;
    }
}

TEST(PostItemPics, EveryPathIsFollowedByAComma)
{
    // Each path, the last one too, is followed by a comma, and an empty list gives an empty
    // string.
    EXPECT_EQ(PostItem::picsText({"a.jpg", "b.jpg"}), "a.jpg,b.jpg,");
    EXPECT_EQ(PostItem::picsText({}), "");
}

TEST(InterestGroups, PageOfGroups)
{
    PageItem<InterestGroupItem> page;
    // titlePic goes to thumb and createTime milliseconds to a UTC date, so 86400000 gives
    // 1970-01-02 00:00 UTC. userId, creator and portrait fill user, and lastUserId and
    // lastUserName fill replyUser. The text "totalPostNum" "4" stays text in replyTotal, and
    // lastPostDate is read as local time.
    InterestGroupItem::readPage(json(R"({"total":2,"pagesize":30,"currentpage":1,"data":[
        {"id":1,"name":"恐龙爱好者","titlePic":"g.jpg","introduce":"介绍","vote":56,"createTime":86400000,
         "userId":2,"creator":"恐龙迷","portrait":"p2.png","lastUserId":4,"lastUserName":"王研究员",
         "totalPostNum":"4","lastPostDate":"2024-05-06 07:08:09"},
        {"id":2}]})"),
        page);
    ASSERT_EQ(page.datas().size(), 2);
    const InterestGroupItemPtr g = page.datas().at(0);
    EXPECT_EQ(g->sid().longLongValue(), 1);
    EXPECT_EQ(g->name(), QStringLiteral("恐龙爱好者"));
    EXPECT_EQ(g->thumb(), "g.jpg");
    EXPECT_EQ(g->introduce(), QStringLiteral("介绍"));
    EXPECT_EQ(g->vote().longLongValue(), 56);
    EXPECT_EQ(g->date(), QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(g->user()->sid.longLongValue(), 2);
    EXPECT_EQ(g->user()->nickname, QStringLiteral("恐龙迷"));
    EXPECT_EQ(g->user()->portraitPath, "p2.png");
    EXPECT_EQ(g->replyUser()->sid.longLongValue(), 4);
    EXPECT_EQ(g->replyUser()->nickname, QStringLiteral("王研究员"));
    EXPECT_EQ(g->replyTotal().description(), "4");
    EXPECT_EQ(g->replyDate(), local("2024-05-06 07:08:09"));
    // A group without a creation time dates from 1970.
    EXPECT_EQ(page.datas().at(1)->date().toMSecsSinceEpoch(), 0);
    // A missing lastPostDate gives an invalid date, unlike the creation time above.
    EXPECT_FALSE(page.datas().at(1)->replyDate().isValid());
}

TEST(Experts, SubjectsAndExperts)
{
    QList<ExpertSubjectItemPtr> subjects;
    // "key" goes to key and "value" to name; a subject without "value" has a null name.
    ExpertSubjectItem::readSubjects(json(R"([{"key":"paleontology","value":"古生物"},{"key":"zoology"}])"), subjects);
    ASSERT_EQ(subjects.size(), 2);
    EXPECT_EQ(subjects.at(0)->key(), "paleontology");
    EXPECT_EQ(subjects.at(0)->name(), QStringLiteral("古生物"));
    EXPECT_TRUE(subjects.at(1)->name().isNull());

    // The subjects read before a failure stay.
    QList<ExpertSubjectItemPtr> partial;
    // The number 3 in second place throws after the first subject is appended; the third entry is
    // never reached.
    EXPECT_THROW(ExpertSubjectItem::readSubjects(json(R"([{"key":"a"}, 3, {"key":"b"}])"), partial), model::ReadError);
    EXPECT_EQ(partial.size(), 1);

    QList<ExpertItemPtr> experts;
    // Experts come from the result's "data" array, and the text id "2" becomes the number 2.
    ExpertItem::readExperts(json(R"({"data":[{"id":1,"name":"王研究员"},{"id":"2","name":"赵教授"}]})"), experts);
    ASSERT_EQ(experts.size(), 2);
    EXPECT_EQ(experts.at(1)->sid().longLongValue(), 2);
    EXPECT_EQ(experts.at(1)->name(), QStringLiteral("赵教授"));

    QList<ExpertItemPtr> none;
    // A result without "data" gives no experts, and "data" given as an object fails.
    ExpertItem::readExperts(json(R"({})"), none);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_THROW(ExpertItem::readExperts(json(R"({"data":{"id":1}})"), none), model::ReadError);
}

TEST(Comments, PageWithoutTotal)
{
    PageItem<CommentContent> page;
    // The comment page reads pagesize and currentpage but leaves total nil even though one is
    // sent. A record's "contents" goes to content, "userName" to the user's nickname, and
    // "createDate" to a local date.
    CommentContent::readPage(json(R"({"total":9,"pagesize":10,"currentpage":2,"data":[
        {"id":3,"contents":"好看","userId":1,"userName":"小游客","createDate":"2024-05-06 07:08:09"}]})"),
        page);
    EXPECT_TRUE(page.total().isNil());
    EXPECT_EQ(page.pageSize().longLongValue(), 10);
    EXPECT_EQ(page.currentPage().longLongValue(), 2);
    ASSERT_EQ(page.datas().size(), 1);
    const CommentContentPtr c = page.datas().first();
    EXPECT_EQ(c->sid().longLongValue(), 3);
    EXPECT_EQ(c->content(), QStringLiteral("好看"));
    EXPECT_EQ(c->user()->nickname, QStringLiteral("小游客"));
    EXPECT_EQ(c->date(), local("2024-05-06 07:08:09"));
}
