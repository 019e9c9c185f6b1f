#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// One posted notification: its name, the object that posted it (may be null)
// and its user info.
struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

// The application-wide notification centre. Delivery is synchronous on the
// posting (main) thread, in the order the observers were added. An observer
// removed while a notification is being delivered is not called afterwards,
// and one added meanwhile waits for the next post.
//
// Owners tie observers to the objects that registered them: removeObserver
// with the owner drops all of them at once (what a screen does when it goes
// away). An owner given as a weak pointer also expires on its own: once the
// object is gone its observers are skipped and dropped.
class NotificationCenter {
public:
    using Token = quint64;
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes every post of `name`, whatever its object. Returns the token
    // that removes this one observer.
    Token addObserver(const QString& name, Callback callback, const void* owner = nullptr);
    Token addObserver(const QString& name, Callback callback, const std::weak_ptr<const void>& owner);

    void removeObserver(Token token);
    // Every observer of the owner (or, with a name, only those of that name).
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const QString& name);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});
    void post(const Notification& notification);

    // Observers still registered (owners that expired are counted until the
    // next post finds them gone).
    int observerCount() const { return int(observers_.size()); }
    int observerCount(const QString& name) const;

private:
    struct Observer {
        Token token;
        QString name;
        Callback callback;
        const void* owner;
        bool weakOwner;
        std::weak_ptr<const void> owned;
    };
    Token add(Observer observer);
    std::vector<Observer>::iterator find(Token token);

    std::vector<Observer> observers_;
    Token nextToken_ = 1;
};

} // namespace platform
