#pragma once

#include "service/QVDataManager.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include "platform/Image.h"
#include "platform/PictureToSend.h"

// Records of the point, exhibit, visit and booking operations.
#include "model/ActivityItem.h"
#include "model/ExhibitGroupItem.h"
#include "model/ExhibitItem.h"
#include "model/ExtinctionItem.h"
#include "model/FilmItem.h"
#include "model/InfoItem.h"
#include "model/OrderItem.h"
#include "model/ScheduleItem.h"
#include "model/SpecimenItem.h"
#include "model/SystemInfoItem.h"
#include "model/TourItem.h"
#include "model/User.h"
#include "model/VersionItem.h"
// Records of the community, study-sheet, treasure-hunt, route and message operations.
#include "model/CommentContent.h"
#include "model/CustomRouteItem.h"
#include "model/ExpertItem.h"
#include "model/Game.h"
#include "model/GameRecordItem.h"
#include "model/GameThemeItem.h"
#include "model/InterestGroupItem.h"
#include "model/LearnBookItem.h"
#include "model/LocateItem.h"
#include "model/MessageItem.h"
#include "model/PageItem.h"
#include "model/PostItem.h"
#include "model/QuestionItem.h"
#include "model/RankItem.h"
#include "model/RecommendRouteItem.h"
#include <QDateTime>
#include <QJsonValue>

#include <functional>
#include <memory>
#include <variant>

class QUdpSocket;
class QHostAddress;
class PostItem;
class User;

// Reading options of the JSON reader; every caller asks for mutable
// containers, which the null cleaning relies on.
enum JSONReadingOptions : int {
    JSONReadingMutableContainers = 1,
    JSONReadingMutableLeaves = 2,
    JSONReadingAllowFragments = 4,
};

// Parses `data` and returns its top-level object with every null member
// removed at any depth (null elements of arrays stay). A body that is not
// JSON, or whose top level is not an object, gives an empty object and sets
// `*error` (when given) to the reason; on success `*error` is left null.
QJsonObject JSONObjecNoNulltWithData(const QByteArray& data, int options, QString* error);

// The one client of the museum's server. The shared instance holds the
// server addresses and the positioning socket; everything else is a class
// operation. Endpoint operations follow one pattern (see service/Endpoint.h):
// a class operation named as a sentence returns its request unstarted, the
// reply-code wrapper checks the envelope, and a parser reads "result" under a
// guard against reading failures.
//
// The operations of each feature are declared in their section below and
// defined in a file of their own (DataManager+<Feature>.cpp).
class DataManager : public QVDataManager {
public:
    using JsonCallback = std::function<void(const QJsonObject& json, const QString& errorText, bool ok)>;
    using SuccessCallback = std::function<void(bool success, bool ok)>;

    static DataManager& shareDataManager();

    // Registers the defaults of the settings bundle (resources/settings) in
    // the user defaults' registration domain.
    static void registerDefaultsFromSettingsBundle();
    // A setting as text: the stored value, else the settings bundle's default.
    static QString settingForKey(const QString& key);
    // The address of a page of the museum's own web that the setting `key`
    // names ("MuseumWebSite", "ARDownloadPage"). The settings bundle gives
    // those pages on the demo museum's usual address; while a setting still
    // holds that default, the page is asked of the server the guide runs
    // against: the server setting's scheme, host and port, the default's path
    // and query. A value a museum set is kept as it is.
    static QString museumPageForKey(const QString& key);
    // Where the settings bundle is looked for (tests point it elsewhere).
    static QString settingsBundlePath();
    static void setSettingsBundlePath(const QString& path);
    // The settings file a kiosk's keeper writes: the one the environment's
    // MUSEUM_SETTINGS_FILE names, else the installed guide's
    // (/etc/museum-guide/settings.conf for a guide in /usr; none for a guide
    // run from its build tree).
    static QString settingsFilePath();
    static constexpr const char* kSettingsFileVariable = "MUSEUM_SETTINGS_FILE";
    // Reads the settings file, one "Key = value" a line and "#" comments,
    // into the user defaults' site layer: each value, read as the kind of the
    // bundle's default for its key, wins over what is stored and loses to the
    // command line. The bundle's defaults are registered with it. A line it
    // cannot take is said on the console with its number and left out: what
    // is said of the line is cut to a readable length, and never holds a
    // secret's value (nor a key that is no name, nor one on a line that
    // continues a secret's). Only a plain file of at most 1 MB is read:
    // anything else (a pipe, a device, a folder) is one line, never opened
    // for reading. A missing file is no fault; the file is never written.
    // Called at every start.
    static void readSettingsFile();
    // The user-defaults key of the configured server address.
    static constexpr const char* kServerAddressKey = "PreferenceEdition";

    // The general reply-code wrapper: the request comes back with ok = YES
    // only for a reply whose "code" is 1, -2, -3 or -14.
    static DataRequestPtr requestWithURL(const QUrl& url, RequestCallback callback);
    // The booking wrapper: only code 1 is success.
    static DataRequestPtr requestBookWithURL(const QUrl& url, RequestCallback callback);

    // The reply body read without nulls: (nothing, nothing, YES) for an empty
    // body, else (object, reader error or nothing, YES when no error).
    static void convertToJsonWithRequest(const DataRequestPtr& request, const JsonCallback& callback);
    // (success = "code" is 1, ok); (NO, NO) when the body cannot be read.
    static void convertToSuccessWithRequest(const DataRequestPtr& request, const SuccessCallback& callback);
    // A text-only overlay on the key window for `dur` seconds.
    static void showMessage(const QString& text, double dur);

    // Shared instance fields.
    // Both addresses end with "/": one given without it gets it added (an
    // empty address stays empty).
    QString wanAddress() const { return wanAddress_; }
    void setWanAddress(const QString& address);
    // The base of every request.
    QString serverAddress() const { return serverAddress_; }
    void setServerAddress(const QString& address);
    QUdpSocket* udpSocket() const { return udpSocket_.get(); }
    void setUdpSocket(std::unique_ptr<QUdpSocket> socket);
    // Seconds since 1970 of the last positioning datagram; 0 until the first.
    double lastInMuseumDate() const { return lastInMuseumDate_; }
    void setLastInMuseumDate(double date) { lastInMuseumDate_ = date; }

    ~DataManager() override;

    // ---- Pictures, uploads and sharing ----
    // A picture of a list load: the decoded picture, or the raw bytes of a
    // GIF so that the caller can animate it.
    using LoadedPicture = std::variant<platform::Image, QByteArray>;
    using PictureCallback = std::function<void(platform::Image picture, bool ok)>;
    using PicturesCallback = std::function<void(QList<LoadedPicture> pictures, bool ok)>;
    // Entries {"imageSize": QSizeF, "imageUrl": path of the picture's address}.
    using PictureSizesCallback = std::function<void(QList<QVariantMap> entries, bool ok)>;
    using PicPathCallback = std::function<void(QString path, bool ok)>;
    using PicPathsCallback = std::function<void(QStringList paths, bool ok)>;

    // "<server>museum/<path>"; a null text for a missing path.
    static QString getImageURLWithPath(const QString& path);
    static QString getMovieURLWithPath(const QString& path);
    // One picture through the download cache (no reply-code check). Data
    // that is no picture is a failure. The picture is decoded off the main
    // thread (platform::pictureDecodingPool) before the request reports.
    static DataRequestPtr loadPicWithPath(const QString& path, PictureCallback callback);
    // A batch of pictures in the list's order (pictures that do not decode are
    // left out); null, with (nothing, NO) at once, for an empty list. The
    // pictures are decoded off the main thread before the batch reports, so
    // a batch the download cache answers reports after go returns. As for
    // one picture, a stored picture that does not decode is dropped and its
    // server asked again, and a server's that does not decode is not kept.
    static DataQueuePtr loadPicsWithPaths(const QStringList& paths, PicturesCallback callback);
    // The pixel sizes of the first picture of every post that has pictures,
    // probed from their headers; starts at once. The entries come in the
    // order the probes answer.
    static void loadPicsWithPosts(const QList<std::shared_ptr<PostItem>>& posts, PictureSizesCallback callback);
    // The most a picture the guide uploads may take as JPEG: what the guide
    // reads of a picture (Transfer::kPictureLimit: one past it would be cut
    // there as the guide fetched it back, and show to nobody), or what a
    // request's body leaves for it, whichever is less.
    static qint64 uploadLimit();
    // How a screen that uploads a picture has it made (ImagePickerController
    // makes it as the visitor takes it): shown at `shownPixels`, its JPEG
    // within uploadLimit (the picture made smaller where it would pass).
    static platform::PictureToSend::Making uploadMaking(const QSize& shownPixels);
    // Uploads one picture as its JPEG; the callback gets its server path. A
    // picture of which no JPEG within uploadLimit could be made, or whose
    // JPEG passes it, is refused before any request goes out: the upload
    // fails with "图片上传失败" (where its flags let it show) and its one line,
    // and nothing is sent.
    static DataRequestPtr postPic(const platform::PictureToSend& picture, PicPathCallback callback);
    // Uploads several pictures in one batch (no reply-code check); one
    // refused as postPic refuses it fails the batch, and none of them is
    // sent.
    static DataQueuePtr postPics(const QList<platform::PictureToSend>& pictures, PicPathsCallback callback);
    static void convertToPicPathWithRequest(const DataRequestPtr& request, PicPathCallback callback);
    // Opens the share screen from `view`; picPath may be null.
    static void shareWithTitle(const QString& title, const QString& content, const QString& picPath,
                               const std::shared_ptr<platform::View>& view);
    static constexpr const char* kUploadPath = "museum/api/museum/addImg/community";

    // ---- Indoor positioning and server switch ----
    using LocateCallback = std::function<void(QVariant result, bool ok)>;
    // Makes the positioning socket once and binds it to the positioning port
    // on every interface. A failed bind is logged and reported with NO (the
    // socket, if it was already listening, goes on); success reports nothing.
    static void startLocate(LocateCallback callback);
    // Closes the socket (the object stays).
    static void stopLocate();
    // One datagram from `sender`: a fix from an accepted sender switches to
    // the in-museum server, stamps lastInMuseumDate and is posted as
    // "DataManagerLocate" with {"locateItem": LocateItemPtr}.
    void udpSocketDidReceiveData(const QByteArray& data, const QHostAddress& sender);
    static constexpr quint16 kLocatePort = 61111;
    static constexpr const char* kLocateNotification = "DataManagerLocate";
    // Settings: the in-museum server's base address, and the addresses the
    // positioning system sends from (a list, or text separated by commas).
    static constexpr const char* kInMuseumServerKey = "InMuseumServer";
    static constexpr const char* kLocateSendersKey = "LocateSenders";
    // Tests listen elsewhere than the positioning port (0: any free port).
    static void setLocatePortForTesting(quint16 port);

    // ---- Visitor account and sign-in ----
    using UserCallback = std::function<void(std::shared_ptr<User> user, bool ok)>;
    // Sign-in; a user with an id is archived under "User" (its password in
    // the keychain) with the auto sign-in flag of `user`.
    static DataRequestPtr loginWithUser(const std::shared_ptr<User>& user, UserCallback callback);
    static void convertToUserWithRequest(const DataRequestPtr& request, UserCallback callback);
    // Registration: returns the unstarted portrait upload; the registration
    // itself starts when the upload has answered.
    static DataRequestPtr registWithUser(const std::shared_ptr<User>& user, SuccessCallback callback);
    static DataRequestPtr registWithUser(const std::shared_ptr<User>& user, const QString& portraitPath,
                                         SuccessCallback callback);
    // Account change: when the user carries a newly chosen portraitImage it
    // is uploaded first (the returned request is that upload and the change
    // follows by itself), otherwise the returned request is the change,
    // which keeps the current portrait path. A portrait whose upload failed
    // (or was refused) is dropped from the user: the change keeps the
    // current path, and the museum's portrait is the one shown. The user is
    // archived as the signed-in visitor only when the server answers code 1.
    static DataRequestPtr updateUserInfo(const std::shared_ptr<User>& user, SuccessCallback callback);
    static DataRequestPtr changePasswordWithUser(const std::shared_ptr<User>& user, const QString& newPassword,
                                                 SuccessCallback callback);
    static DataRequestPtr findPasswordWithUser(const std::shared_ptr<User>& user, SuccessCallback callback);
    // The signed-in visitor, or null.
    static std::shared_ptr<User> getUser();
    // Nobody is signed in any more: the archive goes, and so does the
    // password kept in the keychain beside it. Sends nothing.
    static void removeStoredUser();
    static constexpr const char* kUserKey = "User";

    // ---- Personal summary ----
    using SystemInfoCallback = std::function<void(SystemInfoItemPtr info, bool ok)>;
    // The unstarted batch of the visitor's summary: today's visits, saved
    // routes, bookings, page 1 (30 a page) of the visitor's posts and of the
    // replies, and the game records. The members keep their
    // reply-code messages but show no overlay of their own. Saved routes
    // without stops are left out and deleted on the server, but only when
    // the route list itself was read in full from a successful reply of a
    // batch that did not fail. A failing member reports (nothing, NO); when
    // it was the last one outstanding the batch then completes and reports
    // (item, YES) from what did arrive.
    static DataQueuePtr loadMySystemInfoWithUser(const UserPtr& user, SystemInfoCallback callback);

    // ---- Extinct species and version check ----
    using ExtinctionsCallback = std::function<void(QList<ExtinctionItemPtr> extinctions, bool ok)>;
    using VersionCallback = std::function<void(VersionItemPtr version, bool ok)>;

    static DataRequestPtr loadExtinctions(ExtinctionsCallback callback);
    // (species, YES), an empty list when "result" is absent; a reading
    // failure gives (nothing, NO) and is shown when showError is on.
    static void convertToExtinctionsWithRequest(const DataRequestPtr& request, const ExtinctionsCallback& callback);
    // The latest published version at the app-distribution service (no
    // reply-code check: its reply is no envelope). Its address, the guide's
    // id there and the service's token are settings; the token travels only
    // in the query, which the request core never logs.
    static DataRequestPtr versionUpdate(VersionCallback callback);
    static void convertToVersionWithRequest(const DataRequestPtr& request, const VersionCallback& callback);
    // Settings of the version check.
    static constexpr const char* kVersionServerKey = "VersionServer";
    static constexpr const char* kVersionAppIdKey = "VersionAppId";
    static constexpr const char* kVersionTokenKey = "VersionToken";

    // ---- Information points ----
    using PointsCallback = std::function<void(QList<InfoItemPtr> infos, bool ok)>;
    using PointCallback = std::function<void(InfoItemPtr info, bool ok)>;
    using RemoteVideoCallback = std::function<void(RemoteVideoItemPtr video, bool ok)>;
    // The reply's "result" as it came (nothing when absent).
    using PraiseCallback = std::function<void(QJsonValue result, bool ok)>;

    // The points of a floor; no user means the signed-in visitor.
    static DataRequestPtr loadPointInfoWithUser(UserPtr user, int floor, PointsCallback callback);
    // Only `pt` and `floorCode` of the point of `info`'s type and sid.
    static DataRequestPtr loadPointInfoWithInfoItem(const InfoItemPtr& info, PointCallback callback);
    static DataRequestPtr loadRemoteVideoWithInfo(const InfoItemPtr& info, RemoteVideoCallback callback);
    // The new like count, and the like count.
    static DataRequestPtr postPraiseWithInfoItem(const InfoItemPtr& info, PraiseCallback callback);
    static DataRequestPtr loadPraiseWithInfoItem(const InfoItemPtr& info, PraiseCallback callback);
    static void convertToInfosWithRequest(const DataRequestPtr& request, const PointsCallback& callback);
    static void convertToInfoWithPointRequest(const DataRequestPtr& request, const PointCallback& callback);
    static void convertToRemoteVideoWithRequest(const DataRequestPtr& request, const RemoteVideoCallback& callback);
    static void convertToPraiseWithRequest(const DataRequestPtr& request, const PraiseCallback& callback);
    static void convertToPraiseNumWithRequest(const DataRequestPtr& request, const PraiseCallback& callback);

    // ---- Exhibits, specimens and exhibit groups ----
    using ExhibitsCallback = std::function<void(QList<ExhibitItemPtr> exhibits, bool ok)>;
    using ExhibitCallback = std::function<void(ExhibitItemPtr exhibit, bool ok)>;
    using SpecimenCallback = std::function<void(SpecimenItemPtr specimen, bool ok)>;
    using ExhibitGroupCallback = std::function<void(ExhibitGroupItemPtr group, bool ok)>;

    static DataRequestPtr loadExhibitWithKeyword(const QString& keyword, ExhibitsCallback callback);
    static DataRequestPtr loadRelationWithExhibit(const ExhibitItemPtr& exhibit, ExhibitsCallback callback);
    // The detail form, with haveStory copied from `exhibit`.
    static DataRequestPtr loadExhibitDetailWithExhibit(const ExhibitItemPtr& exhibit, ExhibitCallback callback);
    // Cache on.
    static DataRequestPtr loadSpecimenWithSpecimenId(const model::Value& specimenId, SpecimenCallback callback);
    // Cache on; starts itself.
    static void loadSpecimenDetailWithInfo(const InfoItemPtr& info, SpecimenCallback callback);
    static DataRequestPtr loadSpecimenPortraitsWithSpecimenId(const model::Value& specimenId,
                                                              ExhibitsCallback callback);
    // Cache on; starts itself. The exhibit's point, of type 1.
    static void loadExhibitPositionWithExhibit(const ExhibitItemPtr& exhibit, PointCallback callback);
    static DataRequestPtr loadExhibitsWithInfoItem(const InfoItemPtr& info, ExhibitsCallback callback);
    // The group holds `info` as its infoItem.
    static DataRequestPtr loadExhibitGroupWithInfoItem(const InfoItemPtr& info, ExhibitGroupCallback callback);
    static void convertToExhibitWithRequest(const DataRequestPtr& request, const ExhibitsCallback& callback);
    static void convertToExhibitDetailWithRequest(const DataRequestPtr& request, const ExhibitCallback& callback);
    static void convertToExhibitsWithRequest(const DataRequestPtr& request, const ExhibitsCallback& callback);
    static void convertToSpecimenWithRequest(const DataRequestPtr& request, const SpecimenCallback& callback);
    static void convertToPositionWithRequest(const DataRequestPtr& request, const PointCallback& callback);
    static void convertToExhibitGroupItemWithRequest(const DataRequestPtr& request,
                                                     const ExhibitGroupCallback& callback);

    // ---- Visit history ----
    using ToursCallback = std::function<void(QList<TourItemPtr> tours, bool ok)>;

    // Reports a visit of the signed-in visitor; no request at all when nobody
    // is signed in. The callback may be empty.
    static DataRequestPtr postTourWithInfoItem(const InfoItemPtr& info, SuccessCallback callback);
    // The visits of the day of `date` (device's time zone).
    static DataRequestPtr loadTourWithDate(const QDateTime& date, UserPtr user, ToursCallback callback);
    static void convertToToursWithRequest(const DataRequestPtr& request, const ToursCallback& callback);

    // ---- Bookings ----
    // What a booking operation is asked about: a film, an activity or a booking.
    using BookingItem = std::variant<FilmItemPtr, ActivityItemPtr, OrderItemPtr>;
    using FilmsOrActivities = std::variant<QList<FilmItemPtr>, QList<ActivityItemPtr>>;
    using FilmsOrActivitiesCallback = std::function<void(FilmsOrActivities items, bool ok)>;
    using FilmsCallback = std::function<void(QList<FilmItemPtr> films, bool ok)>;
    using ActivitiesCallback = std::function<void(QList<ActivityItemPtr> activities, bool ok)>;
    using SchedulesCallback = std::function<void(QList<ScheduleItemPtr> schedules, bool ok)>;
    using OrdersCallback = std::function<void(QList<OrderItemPtr> orders, bool ok)>;
    using FilmCallback = std::function<void(FilmItemPtr film, bool ok)>;
    using ActivityCallback = std::function<void(ActivityItemPtr activity, bool ok)>;
    // The reply's "result" as it came.
    using BookingResultCallback = std::function<void(QJsonValue result, bool ok)>;
    using BookingFlagCallback = std::function<void(bool ok)>;

    // Visitor-type id to name.
    static DataRequestPtr loadPersonTypes(BookingResultCallback callback);
    // Type 0 films, any other activities; the variant holds the matching list.
    static DataRequestPtr loadFilmsOrActivitysForType(int type, int currentpage, int countOfOnePage,
                                                      const QDateTime& date, FilmsOrActivitiesCallback callback);
    // An invalid date asks for the day of a booking (its bookDate).
    static DataRequestPtr newLoadSchedulesWithItem(const BookingItem& item, const QDateTime& date,
                                                   SchedulesCallback callback);
    // Booking wrapper; overlay off.
    static DataRequestPtr loadPreorderWithScheduleItem(const ScheduleItemPtr& schedule, const UserPtr& user, int num,
                                                       const QDateTime& playDate, BookingResultCallback callback);
    static DataRequestPtr loadAppointmentWithUser(const UserPtr& user, OrdersCallback callback);
    static DataRequestPtr loadFilmDetailWithScheduleItemID(const model::Value& scheduleItemId, FilmCallback callback);
    static DataRequestPtr loadActivityDetailWithScheduleItemID(const model::Value& scheduleItemId,
                                                               ActivityCallback callback);
    // The markers of a floor, each with `floor` set to the floor asked.
    static DataRequestPtr loadOrdersWithFloor(int floor, OrdersCallback callback);
    // Booking wrapper; starts itself, overlay off; YES only for code 1.
    static void postCancelWithOrder(const OrderItemPtr& order, const UserPtr& user, BookingFlagCallback callback);
    // Starts itself, overlay off, errors shown; the callback gets the outcome.
    static void postPreorderBrowseCountWithItem(const BookingItem& item, BookingFlagCallback callback);
    static void convertToPersonTypesWithRequest(const DataRequestPtr& request, const BookingResultCallback& callback);
    static void newConvertToFilmsWithRequest(const DataRequestPtr& request, const FilmsCallback& callback);
    static void newConvertToActivitiesWithRequest(const DataRequestPtr& request, const ActivitiesCallback& callback);
    static void convertToSchedulesWithRequest(const DataRequestPtr& request, int preorderType,
                                              const SchedulesCallback& callback);
    static void convertToPreorderCodeWithRequest(const DataRequestPtr& request, const BookingResultCallback& callback);
    static void convertToOrderItemWithRequest(const DataRequestPtr& request, const OrdersCallback& callback);
    static void convertToOrdersWithRequest(const DataRequestPtr& request, const OrdersCallback& callback);
    static void convertToFilmItemWithRequest(const DataRequestPtr& request, const FilmCallback& callback);
    static void convertToActivityWithRequest(const DataRequestPtr& request, const ActivityCallback& callback);
    static void convertToFilmsWithRequest(const DataRequestPtr& request, const FilmsCallback& callback);
    static void convertToActivitiesWithRequest(const DataRequestPtr& request, const ActivitiesCallback& callback);

    // Booking reminders: rebuilt from the signed-in visitor's bookings (each
    // more than 1800 s ahead is reminded 1800 s before it begins), withdrawn
    // one by one or all at once.
    // Returns the started bookings request (nothing when nobody is signed
    // in); callers need not keep it.
    static DataRequestPtr initOrderLocalNotification();
    static void cancelOrderNotificationForItem(const OrderItemPtr& order);
    static void cancelAllOrderNotifications();
    static constexpr double kOrderReminderLead = 1800.0;

    // ---- Community ----
    using PostPageCallback = std::function<void(PostPageItemPtr page, bool ok)>;
    using PostCallback = std::function<void(PostItemPtr post, bool ok)>;
    using GroupPageCallback = std::function<void(GroupPageItemPtr page, bool ok)>;
    using ExpertSubjectsCallback = std::function<void(QList<ExpertSubjectItemPtr> subjects, bool ok)>;
    using ExpertsCallback = std::function<void(QList<ExpertItemPtr> experts, bool ok)>;
    using CommentPageCallback = std::function<void(CommentPageItemPtr page, bool ok)>;

    // Channel lists (pages count from 1).
    static DataRequestPtr loadComplainWithType(int type, long page, long pageSize, PostPageCallback callback);
    static DataRequestPtr loadActivityPostWithStick(bool stick, long page, long pageSize, PostPageCallback callback);
    // Page 1 (and 0): the returned request asks for the group's pinned posts
    // (overlay off); the ordinary list follows by itself and the pinned posts
    // come first in the page handed over.
    static DataRequestPtr loadPostsWithInterestGroup(const InterestGroupItemPtr& group, int catalog, long page,
                                                     long pagesize, PostPageCallback callback);
    // A subject without a key lists every subject.
    static DataRequestPtr loadExpertPostWithSubject(const ExpertSubjectItemPtr& subject, int catalogType, long page,
                                                    long pageSize, PostPageCallback callback);
    // Search by keyword (a non-null text, the empty one included) or by
    // author (a user with an sid); the author wins. Neither: no request.
    static DataRequestPtr loadComplainWithKeyword(const QString& keyword, const UserPtr& user, long page, long pageSize,
                                                  PostPageCallback callback);
    static DataRequestPtr loadInterestPostWithKeyword(const QString& keyword, const UserPtr& user, long page,
                                                      long pagesize, PostPageCallback callback);
    static DataRequestPtr loadActivityPostWithKeyword(const QString& keyword, const UserPtr& user, long page,
                                                      long pageSize, PostPageCallback callback);
    static DataRequestPtr loadExpertPostWithKeyword(const QString& keyword, const UserPtr& user, long page,
                                                    long pageSize, PostPageCallback callback);
    // New posts: each returns the unstarted upload batch of the post's
    // images; once every picture is stored the post is sent by itself. A
    // failed upload sends no post and reports (NO, NO).
    static DataQueuePtr postTakePhoto(const PostItemPtr& post, SuccessCallback callback);
    static DataQueuePtr postComplain(const PostItemPtr& post, SuccessCallback callback);
    static DataQueuePtr postActivityWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback);
    static DataQueuePtr postInterestWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback);
    static DataQueuePtr postExpertWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback);
    // Replies: "userId" and the post's replyContent.
    static DataRequestPtr replyTakephotoWithPost(const PostItemPtr& post, const UserPtr& user,
                                                 SuccessCallback callback);
    static DataRequestPtr replyComplainWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback);
    static DataRequestPtr replyInterestWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback);
    static DataRequestPtr replyActivityWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback);
    static DataRequestPtr replyExpertWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback);
    // The replies of a post by its channel (a comment's replies are the
    // comments of its entity), each with the post's channel. No request for
    // a post of no known channel.
    static DataRequestPtr loadReplyWithPost(const PostItemPtr& post, long page, long pageSize,
                                            PostPageCallback callback);
    // A post of channel 55 is asked for (and left) as channel 5.
    static DataRequestPtr loadPostWithReply(const PostItemPtr& item, PostCallback callback);
    // Interest groups (the server's list 2).
    static DataRequestPtr loadInterestGroupWithPage(long page, long pagesize, GroupPageCallback callback);
    static DataRequestPtr joinInterestGroup(const InterestGroupItemPtr& group, const UserPtr& user,
                                            SuccessCallback callback);
    static DataRequestPtr quitInterestGroup(const InterestGroupItemPtr& group, const UserPtr& user,
                                            SuccessCallback callback);
    // YES when the visitor belongs to the group and may post in it. The
    // caller starts it and decides in the callback.
    static DataRequestPtr loadInterestGroupIsJoinedWithUser(const UserPtr& user, const InterestGroupItemPtr& group,
                                                            SuccessCallback callback);
    static DataRequestPtr postVoteWithInterestGroup(const InterestGroupItemPtr& group, SuccessCallback callback);
    // Experts.
    static DataRequestPtr loadExpertSubject(ExpertSubjectsCallback callback);
    static DataRequestPtr loadExpertWithSubject(const ExpertSubjectItemPtr& subject, ExpertsCallback callback);
    // Comments on a point (its relationId and type), as posts of channel 4.
    static DataRequestPtr loadCommentWithInfoItem(const InfoItemPtr& item, long page, long pageSize,
                                                  PostPageCallback callback);
    static DataRequestPtr postCommentWithInfoItem(const InfoItemPtr& item, const UserPtr& user, const PostItemPtr& post,
                                                  SuccessCallback callback);
    // The visitor's own posts and replies, each with its own channel.
    static DataRequestPtr loadPostWithUser(const UserPtr& user, long page, long pagesize, PostPageCallback callback);
    static DataRequestPtr loadReplyWithUser(const UserPtr& user, long page, long pagesize, PostPageCallback callback);
    // Channels 1, 3 and 4 only; any other gives no request.
    static DataRequestPtr deleteWithPostItem(const PostItemPtr& item, const UserPtr& user, SuccessCallback callback);
    static DataRequestPtr deleteReplyWithPostItem(const PostItemPtr& item, const UserPtr& user,
                                                  SuccessCallback callback);
    // Like; the callback may be empty.
    static DataRequestPtr postPriaseWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback);
    // A silent view count (no overlay, no message); the callback, when
    // given, always gets YES as its flag and the server's verdict as result.
    static DataRequestPtr postBrowseWithPost(const PostItemPtr& post, SuccessCallback callback);
    // Parsers.
    static void convertToPostsWithRequest(const DataRequestPtr& request, int postType,
                                          const PostPageCallback& callback);
    static void convertToPostWithRequest(const DataRequestPtr& request, const PostCallback& callback);
    static void convertToGroupWithRequest(const DataRequestPtr& request, const GroupPageCallback& callback);
    static void convertToExpertSubjectsWithRequest(const DataRequestPtr& request,
                                                   const ExpertSubjectsCallback& calback);
    static void convertToExpertsWithRequest(const DataRequestPtr& request, const ExpertsCallback& callback);
    static void convertToCommentWithRequest(const DataRequestPtr& request, const CommentPageCallback& callback);
    static constexpr const char* kOwnPostsPath = "museum/app/community/posts";
    static constexpr const char* kOwnReplysPath = "museum/app/community/replys";

    // ---- Study sheets ----
    using LearnBooksCallback = std::function<void(QList<LearnBookItemPtr> sheets, bool ok)>;
    using QuestionsCallback = std::function<void(QList<QuestionItemPtr> questions, bool ok)>;
    // The reply's "result" as it came: the achievement earned.
    using AchievementCallback = std::function<void(QJsonValue result, bool ok)>;
    using RankItemsCallback = std::function<void(QList<RankItemPtr> ranks, bool ok)>;
    using RankItemCallback = std::function<void(RankItemPtr rank, bool ok)>;
    using RankInfoCallback =
        std::function<void(QString achievement, QList<RankItemPtr> ranks, QList<LearnBookItemPtr> sheets, bool ok)>;

    // Sheet ids are numbers or nothing; users may be null (an id then
    // travels as "(null)").
    static DataRequestPtr loadLearnBookItemsWithUser(const UserPtr& user, LearnBooksCallback callback);
    static DataRequestPtr loadQuestionItemsForLearnBookID(const model::Value& book, const UserPtr& user,
                                                          QuestionsCallback callback);
    // The given sheets with their score and time updated: one sheet alone
    // takes the answer; several take the records of their own ids.
    static DataRequestPtr loadScoreAndTimeForLearnBookItems(const QList<LearnBookItemPtr>& sheets, const UserPtr& user,
                                                            LearnBooksCallback callback);
    // The given questions with their score and time updated by id.
    static DataRequestPtr loadScoreAndTimeForLearnBookID(const model::Value& book,
                                                         const QList<QuestionItemPtr>& questions, const UserPtr& user,
                                                         QuestionsCallback callback);
    // YES for reply code 1 or -2.
    static DataRequestPtr postUserAnswerForQuestionItem(const QuestionItemPtr& question, const UserPtr& user,
                                                        SuccessCallback callback);
    static DataRequestPtr postFinishAllQuestionsForLearnBookID(const model::Value& book, const UserPtr& user,
                                                               AchievementCallback callback);
    static DataRequestPtr refreshOneLearnBookForLearnBookID(const model::Value& book, const UserPtr& user,
                                                            SuccessCallback callback);
    static DataRequestPtr loadAllRankItemsForLearnBookID(const model::Value& book, RankItemsCallback callback);
    static DataRequestPtr loadMyRankItemForLearnBookID(const model::Value& book, const UserPtr& user,
                                                       RankItemCallback callback);
    // Unstarted batch of the ranking list, the own entry and the sheet list;
    // the callback gets the merged list (RankItem::mergeRankList).
    static DataQueuePtr loadAllRankInfoForLearnBookID(const model::Value& book, const UserPtr& user,
                                                      RankInfoCallback callback);
    static void convertToLearnBookItemsWithRequest(const DataRequestPtr& request, const LearnBooksCallback& callback);
    static void convertToQuestionItemsWithRequest(const DataRequestPtr& request, const QuestionsCallback& callback);
    static void convertToLearnBookScoresWithRequest(const DataRequestPtr& request, const LearnBooksCallback& callback);
    static void convertToTimeQuestionItemsWithRequest(const DataRequestPtr& request, const QuestionsCallback& callback);
    static void convertToPostUserAnswerSuccessWithRequest(const DataRequestPtr& request,
                                                          const SuccessCallback& callback);
    static void convertToAchievementWithRequest(const DataRequestPtr& request, const AchievementCallback& callback);
    static void convertToRankItemsWithRequest(const DataRequestPtr& request, const RankItemsCallback& callback);
    static void convertToMyRankItemWithRequest(const DataRequestPtr& request, const RankItemCallback& callback);

    // ---- Treasure hunt ----
    using GameThemesCallback = std::function<void(QList<GameThemeItemPtr> themes, bool ok)>;
    using GameTasksCallback = std::function<void(QList<GameTaskItemPtr> tasks, bool ok)>;
    using GameRecordsCallback = std::function<void(QList<GameRecordItemPtr> records, bool ok)>;

    static DataRequestPtr loadGameThemes(GameThemesCallback callback);
    // Without a user the list carries no statuses.
    static DataRequestPtr loadGameTasksWithTheme(const GameThemeItemPtr& theme, const UserPtr& user,
                                                 GameTasksCallback callback);
    static DataRequestPtr loadExhibitsWithGameTheme(const GameThemeItemPtr& theme, PointsCallback callback);
    // (YES, YES) only when the server accepted the start; a refused or
    // failed start gives ok = NO.
    static DataRequestPtr postGameStart(const GameTaskItemPtr& task, const UserPtr& user, SuccessCallback callback);
    // (YES, YES) when the tapped exhibit is the task's target. Cache off.
    static DataRequestPtr loadCheckWithGameTask(const GameTaskItemPtr& task, const UserPtr& user,
                                                const InfoItemPtr& infoItem, SuccessCallback callback);
    static DataRequestPtr loadGameStatisticalWithUser(const UserPtr& user, GameRecordsCallback callback);
    // The hunt in progress, under "GameTask"; null clears it.
    static void saveGame(const GamePtr& game);
    // Null when nothing (or nothing readable) is stored.
    static GamePtr getGame();
    static void convertToThemesWithRequest(const DataRequestPtr& request, const GameThemesCallback& callback);
    static void convertToTasksWithRequest(const DataRequestPtr& request, const GameTasksCallback& callback);
    static void convertToInfosWithGameRequest(const DataRequestPtr& request, const PointsCallback& callback);
    static void convertToGameRecordWithRequest(const DataRequestPtr& request, const GameRecordsCallback& callback);
    static constexpr const char* kGameTaskKey = "GameTask";

    // ---- Routes ----
    using RecommendRoutesCallback = std::function<void(QList<RecommendRouteItemPtr> routes, bool ok)>;
    using CustomRoutesCallback = std::function<void(QList<CustomRouteItemPtr> routes, bool ok)>;

    // Points matching a keyword (sent as one query value).
    static DataRequestPtr loadRouteWithKeyword(const QString& keyword, PointsCallback callback);
    // Public facilities of a floor near a point; (0, 0) sends no point.
    static DataRequestPtr loadFacilityWithFloor(int floor, const QPointF& point, PointsCallback callback);
    static DataRequestPtr loadRecommendRoutes(RecommendRoutesCallback callback);
    // Path points of a recommended route.
    static DataRequestPtr loadInfoItemsWithRecommendRoute(const RecommendRouteItemPtr& route, PointsCallback callback);
    // The stops, and the path points, of the most-liked route.
    static DataRequestPtr loadPraiseRoute(PointsCallback callback);
    static DataRequestPtr loadPraiseRouteInfoItems(PointsCallback callback);
    // Path points from a point ((0, 0): none) to a target.
    static DataRequestPtr loadPathWithFloor(int floor, const QPointF& point, const InfoItemPtr& target,
                                            PointsCallback callback);
    // Path points from a point through stops; the point is always sent.
    static DataRequestPtr loadCustomRouteWithFloor(int floor, const QPointF& point, const QList<InfoItemPtr>& routes,
                                                   PointsCallback callback);
    // Store and delete start at once, overlay off; YES for reply code 1.
    static void postCustomRoutes(const QList<InfoItemPtr>& routes, const UserPtr& user, const QString& routeName,
                                 SuccessCallback callback);
    static DataRequestPtr loadUserCustomRouteWithUser(const UserPtr& user, CustomRoutesCallback callback);
    static void deleteCustomRoute(const CustomRouteItemPtr& route, SuccessCallback callback);
    static void convertToRecommendRouteWithRequest(const DataRequestPtr& request,
                                                   const RecommendRoutesCallback& callback);
    static void convertToInfosWithRecommedRequest(const DataRequestPtr& request, const PointsCallback& callback);
    static void convertToInfosWithPraiseRequest(const DataRequestPtr& request, const PointsCallback& callback);
    static void convertToRoutesWithRequest(const DataRequestPtr& request, const CustomRoutesCallback& callback);

    // ---- Area messages ----
    using MessagesCallback = std::function<void(QList<MessageItemPtr> messages, bool ok)>;

    // The museum's message set 47, whatever the area of `locateItem`.
    static DataRequestPtr loadMessageWithLocateItem(const LocateItemPtr& locateItem, MessagesCallback callback);
    static void convertToMessageWithRequest(const DataRequestPtr& request, const MessagesCallback& callback);

protected:
    DataManager();

private:
    QString wanAddress_;
    QString serverAddress_;
    std::unique_ptr<QUdpSocket> udpSocket_;
    double lastInMuseumDate_ = 0;
};
