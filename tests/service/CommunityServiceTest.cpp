// The community operations against the demo museum: what they send, what
// they read back, and that writes show up (or go away) in the lists.
#include "DemoMuseumFixture.h"

#include "model/InfoItem.h"

namespace {

using PostPage = PostPageItemPtr;

// An interest group that carries only its id, which is all the group calls below use.
InterestGroupItemPtr group(qint64 id)
{
    auto g = std::make_shared<InterestGroupItem>();
    g->setSid(model::Value(id));
    return g;
}

// A post with only its channel (postType) and id set. The channel chooses the path that the load,
// reply and delete calls use.
PostItemPtr postWith(int channel, qint64 id)
{
    auto p = std::make_shared<PostItem>();
    p->setPostType(channel);
    p->setSid(model::Value(id));
    return p;
}

// The ids of a page in list order; a null page gives an empty list.
QList<qint64> ids(const PostPage& page)
{
    QList<qint64> out;
    if (page) {
        for (const PostItemPtr& p : page->datas()) {
            out.append(p->sid().longLongValue());
        }
    }
    return out;
}

// First post whose content or title equals text, or null when the page is null or nothing matches.
PostItemPtr find(const PostPage& page, const QString& text)
{
    if (page) {
        for (const PostItemPtr& p : page->datas()) {
            if (p->content() == text || p->title() == text) {
                return p;
            }
        }
    }
    return nullptr;
}

} // namespace

// Adds a helper for the interest-group page on top of the demo museum fixture.
class CommunityServiceTest : public DemoMuseumTest {
protected:
    // run gives the result and a flag, which is true when the answer was read. The flag is handed
    // back through ok only when the caller passes a pointer.
    PostPage groupPage(qint64 groupId, long page, bool* ok = nullptr)
    {
        auto [result, parsed] = run<PostPage>(
            [&](auto cb) { return DataManager::loadPostsWithInterestGroup(group(groupId), 0, page, 30, cb); });
        if (ok) {
            *ok = parsed;
        }
        return result;
    }
};

// Each case runs a channel list call and checks three things: every post carries the case's
// channel, total equals the number of posts returned, and the query matches exactly. Because whole
// QMaps are compared, an extra or absent parameter fails the case.
TEST_F(CommunityServiceTest, ChannelListsAskTheirPathsAndCarryTheirChannel)
{
    struct Case {
        const char* name;
        std::function<DataRequestPtr(DataManager::PostPageCallback)> make;
        const char* path;
        QMap<QString, QString> query;
        int channel;
    };
    auto subject = std::make_shared<ExpertSubjectItem>();
    subject->setKey("paleontology");
    // Complaint type 0 sends no sourcetype and type 6 does. stick goes out only when true.
    // subjectkey goes out only when the subject has a key. type=1 comes from the second argument.
    const Case cases[] = {
        {"complaints of every kind", [](auto cb) { return DataManager::loadComplainWithType(0, 1, 30, cb); },
            "museum/app/community/complain/posts", {{"currentpage", "1"}, {"pagesize", "30"}}, 4},
        {"complaints only", [](auto cb) { return DataManager::loadComplainWithType(6, 1, 30, cb); },
            "museum/app/community/complain/posts", {{"currentpage", "1"}, {"pagesize", "30"}, {"sourcetype", "6"}}, 4},
        {"activity party", [](auto cb) { return DataManager::loadActivityPostWithStick(false, 1, 30, cb); },
            "museum/app/community/activityparty/posts", {{"pagesize", "30"}, {"currentpage", "1"}}, 2},
        {"pinned activities", [](auto cb) { return DataManager::loadActivityPostWithStick(true, 1, 30, cb); },
            "museum/app/community/activityparty/posts", {{"pagesize", "30"}, {"currentpage", "1"}, {"stick", "1"}}, 2},
        {"experts of a subject",
            [subject](auto cb) { return DataManager::loadExpertPostWithSubject(subject, 1, 1, 30, cb); },
            "museum/app/community/specialist/posts",
            {{"pagesize", "30"}, {"currentpage", "1"}, {"subjectkey", "paleontology"}, {"type", "1"}}, 3},
        {"experts of every subject",
            [](auto cb) {
                // A subject with no key set, so the request has no subjectkey parameter.
                return DataManager::loadExpertPostWithSubject(std::make_shared<ExpertSubjectItem>(), 1, 1, 30, cb);
            },
            "museum/app/community/specialist/posts", {{"pagesize", "30"}, {"currentpage", "1"}, {"type", "1"}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears earlier requests so that seen() finds this case's request.
        museum.clearRequests();
        const auto [page, ok] = run<PostPage>(c.make);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->datas().isEmpty());
        EXPECT_EQ(page->total().longLongValue(), page->datas().size());
        for (const PostItemPtr& p : page->datas()) {
            EXPECT_EQ(p->postType(), c.channel);
        }
        EXPECT_EQ(seen(c.path).query, c.query);
    }
}

TEST_F(CommunityServiceTest, ComplaintListsTellTheirKindsApartBySource)
{
    const auto [page, ok] = run<PostPage>([](auto cb) { return DataManager::loadComplainWithType(0, 1, 30, cb); });
    ASSERT_TRUE(ok);
    QSet<int> sources;
    for (const PostItemPtr& p : page->datas()) {
        EXPECT_EQ(p->postType(), 4);
        sources.insert(p->postSourceType());
    }
    // The kinds of complaint differ only by source type (4, 5 and 6), while all are on channel 4.
    EXPECT_EQ(sources, (QSet<int>{4, 5, 6}));
}

// Page 1 makes two requests: the pinned list (interestgroup/posts with type 1 and the group id)
// and the ordinary list (interestgroup/1/posts with type 0). The pinned post comes first, giving 4
// posts. total still reports 3, the ordinary list's own count.
TEST_F(CommunityServiceTest, GroupFirstPageHasThePinnedPostsInFront)
{
    const PostPage first = groupPage(1, 1);
    // Post 1 is the group's pinned post; 2, 3 and 4 are ordinary ones.
    ASSERT_TRUE(first);
    ASSERT_EQ(first->datas().size(), 4);
    EXPECT_EQ(first->datas().first()->sid().longLongValue(), 1);
    EXPECT_EQ(first->total().longLongValue(), 3); // the ordinary list's count
    for (const PostItemPtr& p : first->datas()) {
        EXPECT_EQ(p->postType(), 1);
    }
    EXPECT_EQ(seen("museum/app/community/interestgroup/posts").query,
        (QMap<QString, QString>{{"pagesize", "30"}, {"currentpage", "1"}, {"type", "1"}, {"interestgroupId", "1"}}));
    EXPECT_EQ(seen("museum/app/community/interestgroup/1/posts").query,
        (QMap<QString, QString>{{"pagesize", "30"}, {"currentpage", "1"}, {"type", "0"}}));

    museum.clearRequests();
    // Page 2 makes no pinned request, and the ordinary list has nothing on page 2.
    const PostPage second = groupPage(1, 2);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->datas().isEmpty());
    EXPECT_EQ(countSeen("museum/app/community/interestgroup/posts"), 0);
}

TEST_F(CommunityServiceTest, GroupFirstPageOverlays)
{
    // The pinned request is silent; later pages show the overlay.
    auto cb = [](PostPage, bool) {};
    // Only the request that these calls return is checked, not every request made for the page.
    EXPECT_FALSE(DataManager::loadPostsWithInterestGroup(group(1), 0, 1, 30, cb)->showHUD());
    EXPECT_TRUE(DataManager::loadPostsWithInterestGroup(group(1), 0, 2, 30, cb)->showHUD());
}

TEST_F(CommunityServiceTest, GroupFirstPageFailures)
{
    // With the pinned request failing, the whole page fails and the ordinary list is never asked
    // for, so the pinned request goes first.
    museum.setFault("museum/app/community/interestgroup/posts", museumserver::Fault::withCode(-1, "x"));
    bool ok = true;
    EXPECT_FALSE(groupPage(1, 1, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(countSeen("museum/app/community/interestgroup/1/posts"), 0);
    // Lets the failed request's aftermath run out before the next case.
    settle();

    museum.clearFaults();
    // A malformed ordinary list also fails the page, even though the pinned request succeeded.
    museum.setFault("museum/app/community/interestgroup/1/posts", museumserver::Fault::malformed());
    EXPECT_FALSE(groupPage(1, 1, &ok));
    EXPECT_FALSE(ok);
}

TEST_F(CommunityServiceTest, SearchKeepsTheKeywordInsideItsValueAndPrefersTheAuthor)
{
    // The keyword holds the characters &, =, # and ?, which would split or end a query if not
    // encoded. It must come back whole as the title value.
    const QString keyword = QStringLiteral("恐龙 & x=1#?");
    const auto [found, ok] =
        run<PostPage>([&](auto cb) { return DataManager::loadInterestPostWithKeyword(keyword, nullptr, 1, 30, cb); });
    EXPECT_TRUE(ok);
    const auto query = seen("museum/app/community/interestgroup/posts").query;
    EXPECT_EQ(query.value("title"), keyword);
    // Three parameters: title, currentpage and pagesize; no userId without an author.
    EXPECT_EQ(query.size(), 3);

    // The author wins over the keyword.
    const auto [byAuthor, authorOk] =
        run<PostPage>([&](auto cb) { return DataManager::loadActivityPostWithKeyword("x", visitor(1), 1, 30, cb); });
    ASSERT_TRUE(authorOk);
    // With an author given, userId is sent and title is not.
    EXPECT_EQ(seen("museum/app/community/activityparty/posts").query,
        (QMap<QString, QString>{{"pagesize", "30"}, {"currentpage", "1"}, {"userId", "1"}}));
    EXPECT_EQ(ids(byAuthor), QList<qint64>{9});

    // The empty keyword is a search for everything; a user without an id is no author.
    const auto [all, allOk] = run<PostPage>(
        [&](auto cb) { return DataManager::loadExpertPostWithKeyword("", std::make_shared<User>(), 1, 30, cb); });
    EXPECT_TRUE(allOk);
    EXPECT_EQ(seen("museum/app/community/specialist/posts").query.value("title"), "");
    EXPECT_EQ(all->datas().size(), 5);

    const auto [complaints, complaintsOk] = run<PostPage>(
        [&](auto cb) { return DataManager::loadComplainWithKeyword(QStringLiteral("雨伞"), nullptr, 2, 10, cb); });
    EXPECT_TRUE(complaintsOk);
    // The page and page size are passed through as given, here 2 and 10.
    EXPECT_EQ(seen("museum/app/community/complain/posts").query,
        (QMap<QString, QString>{{"currentpage", "2"}, {"pagesize", "10"}, {"title", QStringLiteral("雨伞")}}));

    // Neither keyword nor author: no request.
    EXPECT_FALSE(DataManager::loadComplainWithKeyword(QString(), nullptr, 1, 30, [](PostPage, bool) {}));
}

TEST_F(CommunityServiceTest, ReplyListsFollowTheChannelTable)
{
    auto cb = [](PostPage, bool) {};
    struct Case {
        int channel;
        const char* target;
    };
    const Case cases[] = {
        {1, "/museum/app/community/interestgroup/8/replys?currentpage=2&pagesize=30"},
        {2, "/museum/app/community/activityparty/8/replys?currentpage=2&pagesize=30"},
        {3, "/museum/app/community/specialist/8/replys?currentpage=2&pagesize=30"},
        {4, "/museum/app/complain/takingphoto/8/replys?currentpage=2&pagesize=30"},
        {5, "/museum/app/sharing/exhibit/12/comment?type=1&currentpage=2&pagesize=30"},
        {6, "/museum/app/community/complain/8/replys?currentpage=2&pagesize=30"},
        {55, "/museum/app/community/exhibit/8/replys?currentpage=2&pagesize=30"},
        {0, nullptr},
        {7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        PostItemPtr post = postWith(c.channel, 8);
        // Every case sets an entity id and type, but only channel 5's target uses them: its
        // replies are the comments of entity 12 of type 1.
        post->setPostEntityId(model::Value(12));
        post->setPostEntityType(1);
        const DataRequestPtr request = DataManager::loadReplyWithPost(post, 2, 30, cb);
        // Channels 0 and 7 have no reply list, so no request is made.
        if (!c.target) {
            EXPECT_FALSE(request);
            continue;
        }
        ASSERT_TRUE(request);
        EXPECT_EQ(target(request), c.target);
    }
}

TEST_F(CommunityServiceTest, RepliesOfACommentAreTheCommentsOfItsEntity)
{
    // A channel 5 post stands for a comment on entity 1 of type 1. Its replies are read as that
    // entity's comments and come back as channel 5.
    PostItemPtr comment = postWith(5, 18);
    comment->setPostEntityId(model::Value(1));
    comment->setPostEntityType(1);
    const auto [page, ok] = run<PostPage>([&](auto cb) { return DataManager::loadReplyWithPost(comment, 1, 30, cb); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(page->datas().size(), 2);
    for (const PostItemPtr& p : page->datas()) {
        EXPECT_EQ(p->postType(), 5);
    }
}

TEST_F(CommunityServiceTest, ReplyThenDeleteIt)
{
    const PostItemPtr post = postWith(1, 2);
    post->setReplyContent(QStringLiteral("我也去看过 & 很喜欢"));
    const auto [sent, sentOk] =
        run<bool>([&](auto cb) { return DataManager::replyInterestWithPost(post, visitor(3), cb); });
    EXPECT_TRUE(sent);
    EXPECT_TRUE(sentOk);
    // The form carries the replying visitor and the content with its & unchanged, since form
    // values are compared decoded.
    EXPECT_EQ(seen("museum/app/community/interestgroup/2/reply").form,
        (QMap<QString, QString>{{"userId", "3"}, {"replyContent", post->replyContent()}}));

    const auto [replies, repliesOk] =
        run<PostPage>([&](auto cb) { return DataManager::loadReplyWithPost(post, 1, 30, cb); });
    ASSERT_TRUE(repliesOk);
    const PostItemPtr mine = find(replies, post->replyContent());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->postType(), 1);
    EXPECT_EQ(mine->user()->sid.longLongValue(), 3);

    // The reply is deleted through the item read back from the list, which carries the reply's own
    // channel and id.
    const auto [deleted, deletedOk] =
        run<bool>([&](auto cb) { return DataManager::deleteReplyWithPostItem(mine, visitor(3), cb); });
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(deletedOk);
    const auto [after, afterOk] =
        run<PostPage>([&](auto cb) { return DataManager::loadReplyWithPost(post, 1, 30, cb); });
    ASSERT_TRUE(afterOk);
    EXPECT_FALSE(find(after, post->replyContent()));
}

TEST_F(CommunityServiceTest, EveryChannelReplies)
{
    using Reply = DataRequestPtr (*)(const PostItemPtr&, const UserPtr&, DataManager::SuccessCallback);
    // Each entry is a reply function, the channel and id of the post, and the path that id must
    // end up in. Channel 4 replies go under complain/takingphoto, and channel 6 under
    // community/complain.
    const std::tuple<Reply, int, qint64, const char*> table[] = {
        {&DataManager::replyTakephotoWithPost, 4, 15, "museum/app/complain/takingphoto/15/reply"},
        {&DataManager::replyComplainWithPost, 6, 22, "museum/app/community/complain/22/reply"},
        {&DataManager::replyInterestWithPost, 1, 3, "museum/app/community/interestgroup/3/reply"},
        {&DataManager::replyActivityWithPost, 2, 9, "museum/app/community/activityparty/9/reply"},
        {&DataManager::replyExpertWithPost, 3, 11, "museum/app/community/specialist/11/reply"},
    };
    for (const auto& [reply, channel, id, path] : table) {
        SCOPED_TRACE(path);
        const PostItemPtr post = postWith(channel, id);
        post->setReplyContent("r");
        const auto [success, ok] = run<bool>([&](auto cb) { return reply(post, visitor(1), cb); });
        EXPECT_TRUE(success);
        EXPECT_TRUE(ok);
        EXPECT_EQ(seen(path).method, "POST");
    }
}

TEST_F(CommunityServiceTest, PhotoPostUploadsItsPicturesAndAppearsInItsChannel)
{
    auto post = std::make_shared<PostItem>();
    post->setTitle(QStringLiteral("恐龙骨架"));
    post->setContent(QStringLiteral("拍到了 & 分享"));
    post->setUser(visitor(1));
    post->setImages({testsupport::toSend(picture(Qt::red)), testsupport::toSend(picture(Qt::blue))});
    // Each picture is uploaded first, then the post is sent with the uploaded paths.
    const auto [success, ok] = runQueue([&](auto cb) { return DataManager::postTakePhoto(post, cb); });
    EXPECT_TRUE(success);
    EXPECT_TRUE(ok);
    EXPECT_EQ(countSeen("museum/api/museum/addImg/community"), 2);
    const auto form = seen("museum/app/complain/takingphoto/post").form;
    EXPECT_EQ(form.value("title"), post->title());
    EXPECT_EQ(form.value("postContent"), post->content());
    EXPECT_EQ(form.value("userId"), "1");
    const QStringList pics = form.value("pics").split(',');
    // Each path is followed by a comma, so two pictures, "a,b,", split into three parts, the last
    // one empty.
    ASSERT_EQ(pics.size(), 3);
    EXPECT_TRUE(pics.last().isEmpty()); // every path is followed by a comma

    const auto [page, listed] = run<PostPage>([](auto cb) { return DataManager::loadComplainWithType(4, 1, 30, cb); });
    ASSERT_TRUE(listed);
    const PostItemPtr back = find(page, post->title());
    ASSERT_TRUE(back);
    // The listed post carries just the two paths, without the empty tail.
    EXPECT_EQ(back->picPaths(), (QStringList{pics[0], pics[1]}));
    EXPECT_EQ(back->postSourceType(), 4);
}

TEST_F(CommunityServiceTest, PostsWithoutPicturesAndWithTheUserArgument)
{
    auto post = std::make_shared<PostItem>();
    post->setTitle(QStringLiteral("三角龙的角"));
    post->setContent(QStringLiteral("有什么用？"));
    post->setScore(model::Value(20));
    post->setUser(visitor(2));
    const auto [asked, askedOk] =
        runQueue([&](auto cb) { return DataManager::postExpertWithPost(post, visitor(3), cb); });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(askedOk);
    const auto form = seen("museum/app/community/specialist/post").form;
    // Expert posts take userId from the user argument (3), not from the post's author (2).
    EXPECT_EQ(form.value("userId"), "3");
    EXPECT_EQ(form.value("score"), "20");
    // With no images, pics is sent empty and nothing is uploaded.
    EXPECT_EQ(form.value("pics"), "");
    EXPECT_EQ(countSeen("museum/api/museum/addImg/community"), 0);

    // A group post goes to the post's group; the visitor (1) belongs to group 4.
    post->setTypeId(model::Value(4));
    post->setTitle(QStringLiteral("小组新帖"));
    const auto [grouped, groupedOk] =
        runQueue([&](auto cb) { return DataManager::postInterestWithPost(post, visitor(1), cb); });
    EXPECT_TRUE(grouped);
    EXPECT_TRUE(groupedOk);
    // Read back through the group page of group 4, the group set in typeId.
    EXPECT_TRUE(find(groupPage(4, 1), post->title()));

    post->setTitle(QStringLiteral("活动"));
    const auto [activity, activityOk] =
        runQueue([&](auto cb) { return DataManager::postActivityWithPost(post, visitor(3), cb); });
    EXPECT_TRUE(activity && activityOk);
    EXPECT_EQ(seen("museum/app/community/activityparty/post").form.value("userId"), "2"); // the post's author

    post->setTitle(QStringLiteral("投诉"));
    // postComplain takes no user argument; only the title is checked here.
    const auto [complaint, complaintOk] = runQueue([&](auto cb) { return DataManager::postComplain(post, cb); });
    EXPECT_TRUE(complaint && complaintOk);
    EXPECT_EQ(seen("museum/app/community/complain/post").form.value("title"), QStringLiteral("投诉"));
}

TEST_F(CommunityServiceTest, ARefusedPostIsNoSuccess)
{
    // Visitor 3 is no member of group 1.
    auto post = std::make_shared<PostItem>();
    post->setTypeId(model::Value(1));
    post->setContent("x");
    const auto [success, ok] =
        runQueue([&](auto cb) { return DataManager::postInterestWithPost(post, visitor(3), cb); });
    // A post the server refuses reports both flags false.
    EXPECT_FALSE(success);
    EXPECT_FALSE(ok);
}

TEST_F(CommunityServiceTest, AFailedUploadSendsNoPost)
{
    museum.setFault("museum/api/museum/addImg/community", museumserver::Fault::withCode(-1, "disk full"));
    auto post = std::make_shared<PostItem>();
    post->setContent("x");
    post->setUser(visitor(1));
    post->setImages({testsupport::toSend(picture(Qt::green))});
    const auto [success, ok] = runQueue([&](auto cb) { return DataManager::postTakePhoto(post, cb); });
    EXPECT_FALSE(success);
    EXPECT_FALSE(ok);
    // Waits for the remaining callbacks, so that a post sent late would still be counted.
    settleCalls();
    EXPECT_EQ(countSeen("museum/app/complain/takingphoto/post"), 0);
}

TEST_F(CommunityServiceTest, PostDetail)
{
    const auto [post, ok] =
        run<PostItemPtr>([](auto cb) { return DataManager::loadPostWithReply(postWith(1, 1), cb); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->sid().longLongValue(), 1);
    EXPECT_EQ(post->postType(), 1);
    EXPECT_FALSE(post->content().isEmpty());
    EXPECT_EQ(post->user()->sid.longLongValue(), 2);

    // A community exhibit post is asked for as an exhibit comment.
    const PostItemPtr exhibitPost = postWith(55, 24);
    const auto [detail, detailOk] =
        run<PostItemPtr>([&](auto cb) { return DataManager::loadPostWithReply(exhibitPost, cb); });
    EXPECT_TRUE(detailOk);
    EXPECT_EQ(exhibitPost->postType(), 5);
    EXPECT_EQ(seen("museum/app/community/replyDetail").query,
        (QMap<QString, QString>{{"id", "24"}, {"type", "5"}, {"currentpage", "1"}, {"pagesize", "30"}}));
}

TEST_F(CommunityServiceTest, GroupsJoinCheckAndExit)
{
    const auto [page, ok] =
        run<GroupPageItemPtr>([](auto cb) { return DataManager::loadInterestGroupWithPage(1, 30, cb); });
    ASSERT_TRUE(ok);
    // The group list comes from interestgroup/2 with plain paging, and each group's author and
    // date are read.
    ASSERT_EQ(page->datas().size(), 4);
    EXPECT_EQ(page->datas().first()->name(), QStringLiteral("恐龙爱好者"));
    EXPECT_EQ(page->datas().first()->user()->nickname, QStringLiteral("恐龙迷"));
    EXPECT_TRUE(page->datas().first()->date().isValid());
    EXPECT_EQ(seen("museum/app/community/interestgroup/2").query,
        (QMap<QString, QString>{{"currentpage", "1"}, {"pagesize", "30"}}));

    auto check = [&] {
        return run<bool>(
            [](auto cb) { return DataManager::loadInterestGroupIsJoinedWithUser(visitor(3), group(1), cb); });
    };
    // check() gives (joined, ok). The membership goes false, then true after joining, then false
    // after quitting, and each step's reply is read (ok true).
    EXPECT_EQ(check(), std::make_pair(false, true));
    EXPECT_EQ(run<bool>([](auto cb) { return DataManager::joinInterestGroup(group(1), visitor(3), cb); }),
        std::make_pair(true, true));
    // Joining sends type 0 along with the visitor; quitting sends only the visitor.
    EXPECT_EQ(seen("museum/app/community/interestgroup/1/join").form,
        (QMap<QString, QString>{{"userId", "3"}, {"type", "0"}}));
    EXPECT_EQ(check(), std::make_pair(true, true));
    EXPECT_EQ(run<bool>([](auto cb) { return DataManager::quitInterestGroup(group(1), visitor(3), cb); }),
        std::make_pair(true, true));
    EXPECT_EQ(seen("museum/app/community/interestgroup/1/exit").form, (QMap<QString, QString>{{"userId", "3"}}));
    EXPECT_EQ(check(), std::make_pair(false, true));

    EXPECT_EQ(run<bool>([](auto cb) { return DataManager::postVoteWithInterestGroup(group(2), cb); }),
        std::make_pair(true, true));
    EXPECT_EQ(seen("museum/app/community/interestgroup/2/vote").method, "POST");
}

TEST_F(CommunityServiceTest, SubjectsAndExperts)
{
    const auto [subjects, ok] =
        run<QList<ExpertSubjectItemPtr>>([](auto cb) { return DataManager::loadExpertSubject(cb); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(subjects.size(), 4);
    EXPECT_EQ(subjects.first()->key(), "paleontology");
    const auto [experts, expertsOk] =
        run<QList<ExpertItemPtr>>([&](auto cb) { return DataManager::loadExpertWithSubject(subjects.first(), cb); });
    ASSERT_TRUE(expertsOk);
    ASSERT_EQ(experts.size(), 2);
    EXPECT_EQ(experts.first()->name(), QStringLiteral("王研究员"));

    // A key is one path segment whatever it holds.
    auto odd = std::make_shared<ExpertSubjectItem>();
    // A key holding "/" and "?", which must stay inside one segment rather than add a segment or
    // start a query.
    odd->setKey("a/b?c");
    const DataRequestPtr request = DataManager::loadExpertWithSubject(odd, [](QList<ExpertItemPtr>, bool) {});
    EXPECT_EQ(target(request), "/museum/app/community/a%2Fb%3Fc/specialist");
}

TEST_F(CommunityServiceTest, CommentsOnAPoint)
{
    auto exhibit = std::make_shared<InfoItem>();
    // The comment path takes relationId (6) as the entity and the item's type (1) as the type
    // parameter.
    exhibit->setRelationId(model::Value(6));
    exhibit->setType(1);
    auto comments = [&] {
        return run<PostPage>([&](auto cb) { return DataManager::loadCommentWithInfoItem(exhibit, 1, 30, cb); });
    };
    const auto [before, ok] = comments();
    ASSERT_TRUE(ok);
    EXPECT_EQ(before->datas().size(), 1);
    EXPECT_EQ(seen("museum/app/sharing/exhibit/6/comment").query,
        (QMap<QString, QString>{{"pagesize", "30"}, {"currentpage", "1"}, {"type", "1"}}));

    auto comment = std::make_shared<PostItem>();
    comment->setContent("not this");
    // The comment is sent from replyContent; the content "not this" is not sent, as the exact form
    // comparison shows.
    comment->setReplyContent(QStringLiteral("真壮观"));
    EXPECT_EQ(
        run<bool>([&](auto cb) { return DataManager::postCommentWithInfoItem(exhibit, visitor(2), comment, cb); }),
        std::make_pair(true, true));
    const auto form = seen("museum/app/sharing/exhibit/6/comment").form;
    EXPECT_EQ(form, (QMap<QString, QString>{{"userId", "2"}, {"content", QStringLiteral("真壮观")}, {"type", "1"}}));

    const auto [after, afterOk] = comments();
    ASSERT_TRUE(afterOk);
    const PostItemPtr back = find(after, QStringLiteral("真壮观"));
    ASSERT_TRUE(back);
    // The comment reads back as channel 4 with source type 5 and entity 6.
    EXPECT_EQ(back->postType(), 4);
    EXPECT_EQ(back->postSourceType(), 5);
    EXPECT_EQ(back->postEntityId().longLongValue(), 6);
}

TEST_F(CommunityServiceTest, OwnPostsAndRepliesCarryTheirOwnChannels)
{
    const auto [posts, ok] =
        run<PostPage>([](auto cb) { return DataManager::loadPostWithUser(visitor(1), 1, 30, cb); });
    ASSERT_TRUE(ok);
    QSet<int> channels;
    for (const PostItemPtr& p : posts->datas()) {
        channels.insert(p->postType());
        // In the visitor's own list, each post's channel equals its source type, and more than two
        // channels appear.
        EXPECT_EQ(p->postType(), p->postSourceType());
    }
    EXPECT_GT(channels.size(), 2);
    EXPECT_EQ(seen("museum/app/community/posts").query,
        (QMap<QString, QString>{{"userId", "1"}, {"currentpage", "1"}, {"pagesize", "30"}}));

    const auto [replies, repliesOk] =
        run<PostPage>([](auto cb) { return DataManager::loadReplyWithUser(visitor(1), 1, 30, cb); });
    ASSERT_TRUE(repliesOk);
    ASSERT_FALSE(replies->datas().isEmpty());
    for (const PostItemPtr& r : replies->datas()) {
        // Each of the visitor's replies carries a nonzero channel.
        EXPECT_NE(r->postType(), 0);
    }
}

TEST_F(CommunityServiceTest, DeletingByChannel)
{
    auto cb = [](bool, bool) {};
    // Channels 0, 2, 5, 6 and 55 make no delete request, for posts or for replies.
    for (int channel : {0, 2, 5, 6, 55}) {
        EXPECT_FALSE(DataManager::deleteWithPostItem(postWith(channel, 1), visitor(1), cb)) << channel;
        EXPECT_FALSE(DataManager::deleteReplyWithPostItem(postWith(channel, 1), visitor(1), cb)) << channel;
    }
    // Channel 3 posts are deleted through specialistPost, and channel 4 replies through
    // takingphotoReply, each with userId.
    EXPECT_EQ(target(DataManager::deleteWithPostItem(postWith(3, 11), visitor(1), cb)),
        "/museum/web/cc/specialistPost/11/delete?userId=1");
    EXPECT_EQ(target(DataManager::deleteReplyWithPostItem(postWith(4, 11), visitor(1), cb)),
        "/museum/web/cc/takingphotoReply/11/delete?userId=1");

    // Post 15 is a snapshot of visitor 1.
    const auto [deleted, ok] =
        run<bool>([](auto cb) { return DataManager::deleteWithPostItem(postWith(4, 15), visitor(1), cb); });
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(ok);
    const auto [page, listed] = run<PostPage>([](auto cb) { return DataManager::loadComplainWithType(4, 1, 30, cb); });
    ASSERT_TRUE(listed);
    // After the delete, the snapshot no longer appears in the channel 4 list.
    EXPECT_FALSE(ids(page).contains(15));
}

TEST_F(CommunityServiceTest, LikesAndViews)
{
    const PostItemPtr post = postWith(1, 2);
    EXPECT_EQ(run<bool>([&](auto cb) { return DataManager::postPriaseWithPost(post, visitor(3), cb); }),
        std::make_pair(true, true));
    EXPECT_EQ(seen("museum/app/community/praise").form,
        (QMap<QString, QString>{{"userId", "3"}, {"type", "1"}, {"postId", "2"}}));
    // A second like is refused with a success code other than 1.
    EXPECT_EQ(run<bool>([&](auto cb) { return DataManager::postPriaseWithPost(post, visitor(3), cb); }),
        std::make_pair(false, true));

    // Called without a callback, the browse request shows neither overlay nor error.
    const DataRequestPtr silent = DataManager::postBrowseWithPost(post, nullptr);
    EXPECT_FALSE(silent->showHUD());
    EXPECT_FALSE(silent->showError());
    EXPECT_EQ(
        run<bool>([&](auto cb) { return DataManager::postBrowseWithPost(post, cb); }), std::make_pair(true, true));
    EXPECT_EQ(seen("museum/app/community/brows").form, (QMap<QString, QString>{{"type", "1"}, {"postId", "2"}}));

    museum.setFault("museum/app/community/brows", museumserver::Fault::drop());
    // A dropped browse request still gives (false, true) and puts up no message.
    EXPECT_EQ(
        run<bool>([&](auto cb) { return DataManager::postBrowseWithPost(post, cb); }), std::make_pair(false, true));
    EXPECT_TRUE(messages().empty());
}

TEST_F(CommunityServiceTest, UnreadableRepliesAreFailures)
{
    museum.setFault("museum/app/community/activityparty/posts", museumserver::Fault::malformed());
    const auto [page, ok] =
        run<PostPage>([](auto cb) { return DataManager::loadActivityPostWithStick(false, 1, 30, cb); });
    // A malformed list gives a null page and false.
    EXPECT_FALSE(page);
    EXPECT_FALSE(ok);
    settle();

    // Nulls drop out and read as missing members.
    museum.setFault("museum/app/community/specialist/posts", museumserver::Fault::nulls());
    const auto [nulls, nullsOk] =
        run<PostPage>([](auto cb) { return DataManager::loadExpertPostWithKeyword("", nullptr, 1, 30, cb); });
    EXPECT_TRUE(nullsOk);
    ASSERT_TRUE(nulls);
    // Fields sent as null are dropped and read as absent: total 0, nil id, null title, entity type
    // -1 and an invalid date. The channel is still 3, the channel of this list.
    EXPECT_EQ(nulls->total().longLongValue(), 0);
    ASSERT_FALSE(nulls->datas().isEmpty());
    for (const PostItemPtr& p : nulls->datas()) {
        EXPECT_TRUE(p->sid().isNil());
        EXPECT_TRUE(p->title().isNull());
        EXPECT_EQ(p->postEntityType(), -1);
        EXPECT_EQ(p->postType(), 3);
        EXPECT_FALSE(p->date().isValid());
    }
}
