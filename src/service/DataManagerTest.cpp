/*
 * Builds a one-section debug table whose rows, listed by rowTitles, each run one DataManager call
 * with fixed ids when tapped and log what comes back to the museum.debug category. Every tap
 * starts from a fresh test user built from the account, mail and mobile settings, and some rows
 * change its sid or contacts before calling. The row index is the only link between a title and
 * its case in didSelectRowAtIndexPath, so titles and cases must move together. Requests handed to
 * send are started at once, and some rows chain a second call from the first one's callback.
 */
#include "service/DataManagerTest.h"

#include "model/ExhibitItem.h"
#include "model/FilmItem.h"
#include "model/InfoItem.h"
#include "model/InterestGroupItem.h"
#include "model/PostItem.h"
#include "model/SpecimenItem.h"
#include "platform/Label.h"
#include "platform/TableViewCell.h"
#include "platform/UserDefaults.h"
#include "service/DataManager.h"

#include <QLoggingCategory>

// Only warnings pass by default. The constructor opens the info level, which every log line here
// uses.
Q_LOGGING_CATEGORY(lcDebugScreen, "museum.debug", QtWarningMsg)

namespace {

// The same identifier registers the cell class in viewDidLoad and dequeues cells, so the two uses
// must match.
const QString kCellIdentifier = QStringLiteral("Cell");

// Second contact values for the account-change row.
const QString kSecondMail = QStringLiteral("debug.second@example.org");
const QString kSecondMobile = QStringLiteral("13900000002");

// A missing key triggers registering the settings-bundle defaults before the read. Whatever
// stringForKey then gives is returned as is.
QString setting(const char* key)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString name = QString::fromLatin1(key);
    if (!defaults.containsKey(name)) {
        DataManager::registerDefaultsFromSettingsBundle();
    }
    return defaults.stringForKey(name);
}

QString yesNo(bool b) { return b ? QStringLiteral("YES") : QStringLiteral("NO"); }

QString describe(const InfoItemPtr& info)
{
    // A null item prints "(null)" instead of being dereferenced.
    if (!info) {
        return QStringLiteral("(null)");
    }
    // In one pass: the server's texts are filled in as they are, whatever
    // "%1" they hold.
    return QStringLiteral("<InfoItem sid=%1 type=%2 floor=%3 pt=(%4, %5) title=%6>")
        .arg(info->sid().description(), QString::number(info->type()), info->floorCode().description(),
             QString::number(info->pt().x()), QString::number(info->pt().y()), info->title());
}

QString describe(const QList<InfoItemPtr>& infos)
{
    QStringList parts;
    for (const auto& info : infos) {
        parts << describe(info);
    }
    // Items are joined by a comma and a newline inside parentheses, so an empty list prints "()".
    return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(",\n")));
}

QString describe(const SpecimenItemPtr& specimen)
{
    if (!specimen) {
        return QStringLiteral("(null)");
    }
    return QStringLiteral("<SpecimenItem sid=%1 name=%2>").arg(specimen->sid().description(), specimen->name());
}

template <class Record> QString describePage(const std::shared_ptr<PageItem<Record>>& page)
{
    if (!page) {
        return QStringLiteral("(null)");
    }
    // Only the record count is shown, not the records. Total, page size and current page use their
    // description text.
    return QStringLiteral("<PageItem total=%1 pagesize=%2 currentpage=%3 records=%4>")
        .arg(page->total().description(), page->pageSize().description(), page->currentPage().description(),
             QString::number(page->datas().size()));
}

// Made, not sent: the request is dropped unstarted.
template <class Request> void drop(const Request& request) { (void)request; }

void send(const DataRequestPtr& request)
{
    // A null request is skipped rather than started.
    if (request) {
        request->startAsynchronous();
    }
}

} // namespace

// The const_cast changes the one static category object behind lcDebugScreen(), so info logging
// stays enabled for every user of the category, not just this screen.
DataManagerTest::DataManagerTest(platform::TableViewStyle style)
    : platform::TableViewController(style)
{
    // The log is this screen's only output; the category is otherwise quiet,
    // like every other of the guide's.
    const_cast<QLoggingCategory&>(lcDebugScreen()).setEnabled(QtInfoMsg, true);
}

DataManagerTest::~DataManagerTest() = default;

// Each title's position is its row number. For example, "Films" is row 5 and has no case, so
// tapping it does nothing, while "My Preorder" is row 8 and runs the login-then-appointments
// chain.
QStringList DataManagerTest::rowTitles()
{
    return {
        QStringLiteral("Regist user"),
        QStringLiteral("Login"),
        QStringLiteral("Update user info"),
        QStringLiteral("Change password"),
        QStringLiteral("Appointment personTypes"),
        QStringLiteral("Films"),
        QStringLiteral("Activities"),
        QStringLiteral("Preorder"),
        QStringLiteral("My Preorder"),
        QStringLiteral("预约 记录浏览数"),
        QStringLiteral("系统参数"),
        QStringLiteral("可视化搜索 关键字"),
        QStringLiteral("可视化搜索 关系"),
        QStringLiteral("展品详细信息"),
        QStringLiteral("展品背后的故事 标本信息"),
        QStringLiteral("展品所在位置"),
        QStringLiteral("评论列表"),
        QStringLiteral("楼层信息点信息"),
        QStringLiteral("展品详细信息 通过infoItem"),
        QStringLiteral("标本背后的故事 通过infoItem"),
        QStringLiteral("远程视频 详细"),
        QStringLiteral("信息点 点赞"),
        QStringLiteral("展区信息"),
        QStringLiteral("游戏主题"),
        QStringLiteral("活动或影片 安排信息"),
        QStringLiteral("电影明细"),
        QStringLiteral("活动明细"),
        QStringLiteral("信息点的影片或活动合集"),
        QStringLiteral("删除预约"),
        QStringLiteral("游戏任务列表"),
        QStringLiteral("游戏任务相关的展品的信息点"),
        QStringLiteral("游戏检查"),
        QStringLiteral("关键字获取展馆资源"),
        QStringLiteral("公共设施列表"),
        QStringLiteral("获取推荐路线"),
        QStringLiteral("推荐路线引导点"),
        QStringLiteral("最热门参观线路"),
        QStringLiteral("最热门参观引导路点"),
        QStringLiteral("用户自定义寻路"),
        QStringLiteral("12.1兴趣小组 查询"),
        QStringLiteral("12.2兴趣小组 加入"),
        QStringLiteral("12.3兴趣小组 发帖权限"),
        QStringLiteral("12.4 兴趣小组 发帖"),
        QStringLiteral("12.5 兴趣小组 回帖"),
        QStringLiteral("12.7 兴趣小组 发帖查询"),
        QStringLiteral("12.8 兴趣小组 回帖查询"),
    };
}

// The account doubles as password and confirmation, so registering and logging in draw on the same
// setting. sid is left unset, which is why several rows assign one.
UserPtr DataManagerTest::testUser()
{
    auto user = std::make_shared<User>();
    user->account = setting(kAccountKey);
    user->pwd = user->account;
    user->pwd2 = user->account;
    user->nickname = QStringLiteral("nickname");
    user->mail = setting(kMailKey);
    user->mobile = setting(kMobileKey);
    return user;
}

void DataManagerTest::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    // The titles are copied once, and both the row count and the cell text read datas_.
    datas_ = rowTitles();
    tableView()->registerClass<platform::TableViewCell>(kCellIdentifier);
}

int DataManagerTest::numberOfSectionsInTableView(platform::TableView& tableView)
{
    (void)tableView;
    return 1;
}

int DataManagerTest::numberOfRowsInSection(platform::TableView& tableView, int section)
{
    (void)tableView;
    (void)section;
    return int(datas_.size());
}

std::shared_ptr<platform::TableViewCell> DataManagerTest::cellForRowAtIndexPath(platform::TableView& tableView,
                                                                                const platform::IndexPath& indexPath)
{
    auto cell = tableView.dequeueReusableCell(kCellIdentifier, indexPath);
    // The row is checked against datas_ before indexing, and a null cell is returned unchanged.
    if (cell && indexPath.row >= 0 && indexPath.row < datas_.size()) {
        cell->textLabel()->setText(datas_.at(indexPath.row));
    }
    return cell;
}

void DataManagerTest::didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath)
{
    (void)tableView;
    // A new user is made per tap, so a sid or contact set by one row never carries over to the
    // next.
    UserPtr user = testUser();
    switch (indexPath.row) {
    case 0:
        // The MAC is generated on the user before it is handed to registration.
        user->generateMAC();
        drop(DataManager::registWithUser(user, [](bool, bool) {}));
        break;
    case 1:
        drop(DataManager::loginWithUser(user, [](UserPtr signedIn, bool ok) {
            if (ok && signedIn) {
                qCInfo(lcDebugScreen).noquote() << QStringLiteral("user: %1").arg(signedIn->sid.description());
            }
        }));
        break;
    case 2:
        // Row 2 swaps in the second contact values so that the update differs from what the
        // settings hold.
        user->mobile = kSecondMobile;
        user->mail = kSecondMail;
        drop(DataManager::updateUserInfo(user, [](bool, bool) {}));
        break;
    case 4:
        drop(DataManager::loadPersonTypes([](QJsonValue result, bool ok) {
            if (ok) {
                // Only the entry under key "1" of the result object is logged.
                qCInfo(lcDebugScreen).noquote()
                    << QStringLiteral("persionDic1: %1").arg(model::Value(result.toObject().value("1")).description());
            }
        }));
        break;
    case 8:
        // Appointments are requested with the signed-in user returned by login, not the local test
        // user, and only after a successful login.
        drop(DataManager::loginWithUser(user, [](UserPtr signedIn, bool ok) {
            if (!ok || !signedIn) {
                return;
            }
            send(DataManager::loadAppointmentWithUser(signedIn, [](QList<OrderItemPtr> orders, bool) {
                qCInfo(lcDebugScreen).noquote() << QStringLiteral("my appointment: %1 bookings").arg(orders.size());
            }));
        }));
        break;
    case 9: {
        auto film = std::make_shared<FilmItem>();
        film->setSid(model::Value(4));
        // This call returns nothing to send, and its callback gets only a success flag.
        DataManager::postPreorderBrowseCountWithItem(film, [](bool ok) {
            qCInfo(lcDebugScreen).noquote() << QStringLiteral("recorder browseCount: %1").arg(yesNo(ok));
        });
        break;
    }
    case 12: {
        auto exhibit = std::make_shared<ExhibitItem>();
        exhibit->setSid(model::Value(22));
        drop(DataManager::loadRelationWithExhibit(exhibit, [](QList<ExhibitItemPtr>, bool) {}));
        break;
    }
    case 13: {
        auto exhibit = std::make_shared<ExhibitItem>();
        exhibit->setSid(model::Value(23));
        drop(DataManager::loadExhibitDetailWithExhibit(exhibit, [](ExhibitItemPtr, bool) {}));
        break;
    }
    case 14:
        drop(DataManager::loadSpecimenWithSpecimenId(model::Value(32), [](SpecimenItemPtr, bool) {}));
        break;
    case 15: {
        auto exhibit = std::make_shared<ExhibitItem>();
        exhibit->setSid(model::Value(22));
        // The position's info item is logged through describe, which also handles a null item.
        DataManager::loadExhibitPositionWithExhibit(exhibit, [](InfoItemPtr info, bool) {
            qCInfo(lcDebugScreen).noquote() << QStringLiteral("infoItem: %1").arg(describe(info));
        });
        break;
    }
    case 16: {
        auto commenter = std::make_shared<User>();
        commenter->sid = model::Value(1);
        break;
    }
    case 17: {
        auto visitor = std::make_shared<User>();
        visitor->sid = model::Value(1);
        // The visitor's sid 1 and the second argument 1 are fixed, and every info item returned is
        // logged, one per line.
        send(DataManager::loadPointInfoWithUser(visitor, 1, [](QList<InfoItemPtr> infos, bool) {
            qCInfo(lcDebugScreen).noquote() << QStringLiteral("infos: %1").arg(describe(infos));
        }));
        break;
    }
    case 18: {
        auto info = std::make_shared<InfoItem>();
        info->setSid(model::Value(60));
        break;
    }
    case 19: {
        auto info = std::make_shared<InfoItem>();
        info->setSid(model::Value(60));
        // The specimen is looked up from info point 60 and logged through describe.
        DataManager::loadSpecimenDetailWithInfo(info, [](SpecimenItemPtr specimen, bool) {
            qCInfo(lcDebugScreen).noquote() << QStringLiteral("specimen: %1").arg(describe(specimen));
        });
        break;
    }
    case 20: {
        auto info = std::make_shared<InfoItem>();
        info->setSid(model::Value(60));
        drop(DataManager::loadRemoteVideoWithInfo(info, [](RemoteVideoItemPtr, bool) {}));
        break;
    }
    case 21: {
        auto info = std::make_shared<InfoItem>();
        info->setSid(model::Value(60));
        drop(DataManager::postPraiseWithInfoItem(info, [](QJsonValue, bool) {}));
        break;
    }
    case 27:
        drop(DataManager::loadOrdersWithFloor(2, [](QList<OrderItemPtr>, bool) {}));
        break;
    case 28:
        user->sid = model::Value(8);
        // The user with sid 8 is captured so that the cancel call can use it after the load
        // completes. Only the first order is cancelled, and only when the load succeeded with at
        // least one order.
        drop(DataManager::loadAppointmentWithUser(user, [user](QList<OrderItemPtr> orders, bool ok) {
            if (!ok || orders.isEmpty()) {
                return;
            }
            DataManager::postCancelWithOrder(orders.first(), user, [](bool cancelled) {
                qCInfo(lcDebugScreen).noquote() << QStringLiteral("success: %1").arg(yesNo(cancelled));
            });
        }));
        break;
    case 31:
        user->sid = model::Value(8);
        break;
    case 32:
        drop(DataManager::loadRouteWithKeyword(QStringLiteral("1"), [](QList<InfoItemPtr>, bool) {}));
        break;
    case 33:
        drop(DataManager::loadFacilityWithFloor(1, QPointF(0, 0), [](QList<InfoItemPtr>, bool) {}));
        break;
    case 34:
        drop(DataManager::loadRecommendRoutes([](QList<RecommendRouteItemPtr>, bool) {}));
        break;
    case 35:
        // Guide points are requested only when routes arrived, and only for the first route.
        drop(DataManager::loadRecommendRoutes([](QList<RecommendRouteItemPtr> routes, bool ok) {
            if (ok && !routes.isEmpty()) {
                send(DataManager::loadInfoItemsWithRecommendRoute(routes.first(), [](QList<InfoItemPtr>, bool) {}));
            }
        }));
        break;
    case 36:
        drop(DataManager::loadPraiseRoute([](QList<InfoItemPtr>, bool) {}));
        break;
    case 37:
        drop(DataManager::loadPraiseRouteInfoItems([](QList<InfoItemPtr>, bool) {}));
        break;
    case 38: {
        auto target = std::make_shared<InfoItem>();
        target->setSid(model::Value(142));
        target->setType(0);
        // Floor 2 at (0, 0) with target 142 of type 0 makes loadPathWithFloor leave x and y out of
        // the query.
        drop(DataManager::loadPathWithFloor(2, QPointF(0, 0), target, [](QList<InfoItemPtr>, bool) {}));
        break;
    }
    case 39:
        // The page returned is logged through describePage, which shows its counts rather than its
        // records.
        send(DataManager::loadInterestGroupWithPage(0, 20, [](GroupPageItemPtr page, bool) {
            qCInfo(lcDebugScreen).noquote() << QStringLiteral("pageItem: %1").arg(describePage(page));
        }));
        break;
    case 40: {
        auto group = std::make_shared<InterestGroupItem>();
        group->setSid(model::Value(3));
        user->sid = model::Value(8);
        // The join result is logged only when the reply was read; a failed read logs nothing.
        send(DataManager::joinInterestGroup(group, user, [](bool success, bool ok) {
            if (ok) {
                qCInfo(lcDebugScreen).noquote() << QStringLiteral("加入成功: %1").arg(yesNo(success));
            }
        }));
        break;
    }
    case 41: {
        auto group = std::make_shared<InterestGroupItem>();
        group->setSid(model::Value(3));
        user->sid = model::Value(8);
        // The arguments here come as user then group, the reverse of joinInterestGroup's order.
        send(DataManager::loadInterestGroupIsJoinedWithUser(user, group, [](bool joined, bool ok) {
            if (ok) {
                qCInfo(lcDebugScreen).noquote() << QStringLiteral("是否小组成员: %1").arg(yesNo(joined));
            }
        }));
        break;
    }
    case 42: {
        auto post = std::make_shared<PostItem>();
        post->setTypeId(model::Value(3));
        post->setTitle(QStringLiteral("title"));
        post->setContent(QStringLiteral("Content"));
        user->sid = model::Value(8);
        break;
    }
    case 43: {
        auto post = std::make_shared<PostItem>();
        post->setSid(model::Value(1));
        post->setContent(QStringLiteral("ContentReply"));
        post->setReplyContent(QStringLiteral("回复"));
        user->sid = model::Value(8);
        // Post 1 is answered as user 8, with the reply text set apart from the post's content.
        send(DataManager::replyInterestWithPost(post, user, [](bool success, bool ok) {
            if (ok) {
                qCInfo(lcDebugScreen).noquote() << QStringLiteral("回帖: %1").arg(yesNo(success));
            }
        }));
        break;
    }
    case 44: {
        auto group = std::make_shared<InterestGroupItem>();
        group->setSid(model::Value(3));
        // Posts of group 3 are logged as a page summary, and only when the read succeeded.
        send(DataManager::loadPostsWithInterestGroup(group, 0, 1, 30, [](PostPageItemPtr page, bool ok) {
            if (ok) {
                qCInfo(lcDebugScreen).noquote() << QStringLiteral("兴趣小组的帖子: %1").arg(describePage(page));
            }
        }));
        break;
    }
    case 45: {
        auto post = std::make_shared<PostItem>();
        post->setSid(model::Value(1));
        break;
    }
    default:
        // Rows kept as placeholders of operations that are not tried here.
        break;
    }
}
