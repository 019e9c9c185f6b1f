/*
 * Keeps a flat list of observers and delivers posts synchronously by name. add stamps each
 * observer with the next token, so list order is registration order and post calls observers in
 * that order. Removal by token or by owner erases from the same list. post snapshots the matching
 * tokens before calling anyone and finds each one again, because callbacks may change the list.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // A function-local static, created on first use.
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::add(Observer observer)
{
    // Tokens start at 1 and go up by one per add, so each one picks out a single observer.
    observer.token = nextToken_++;
    observers_.push_back(std::move(observer));
    return observers_.back().token;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Callback callback, const void* owner)
{
    // A plain owner is only compared by pointer for removal and never expires.
    return add(Observer{0, name, std::move(callback), owner, false, {}});
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Callback callback,
                                                          const std::weak_ptr<const void>& owner)
{
    // The pointer is taken now for removal by owner. An owner already gone gives null here, and
    // its observer is dropped at its first matching post.
    const auto locked = owner.lock();
    return add(Observer{0, name, std::move(callback), locked.get(), true, owner});
}

std::vector<NotificationCenter::Observer>::iterator NotificationCenter::find(Token token)
{
    return std::find_if(observers_.begin(), observers_.end(), [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::removeObserver(Token token)
{
    auto it = find(token);
    if (it != observers_.end()) {
        observers_.erase(it);
    }
}

void NotificationCenter::removeObserver(const void* owner)
{
    // A null owner would otherwise match every observer added without one.
    if (!owner) {
        return;
    }
    std::erase_if(observers_, [owner](const Observer& o) { return o.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const QString& name)
{
    if (!owner) {
        return;
    }
    std::erase_if(observers_, [owner, &name](const Observer& o) { return o.owner == owner && o.name == name; });
}

int NotificationCenter::observerCount(const QString& name) const
{
    return int(
        std::count_if(observers_.begin(), observers_.end(), [&name](const Observer& o) { return o.name == name; }));
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification)
{
    // Tokens first: observers may add or remove observers (themselves
    // included) while they run, which would invalidate iterators.
    std::vector<Token> tokens;
    for (const Observer& o : observers_) {
        if (o.name == notification.name) {
            tokens.push_back(o.token);
        }
    }
    for (Token token : tokens) {
        // Found again by token, because an earlier callback may have erased or inserted observers;
        // one added during this post is not in the snapshot.
        auto it = find(token);
        if (it == observers_.end()) {
            continue; // removed by an earlier observer of this post
        }
        // Expired weak owners are pruned lazily, only when a post of their name reaches them.
        if (it->weakOwner && it->owned.expired()) {
            observers_.erase(it);
            continue;
        }
        // Keep the owner alive and the callback intact even if the observer
        // removes itself while running.
        std::shared_ptr<const void> keepOwner = it->weakOwner ? it->owned.lock() : nullptr;
        // A copy, so erasing the observer inside its own callback does not destroy the function
        // while it runs.
        Callback callback = it->callback;
        if (callback) {
            callback(notification);
        }
    }
}

} // namespace platform
