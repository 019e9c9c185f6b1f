/*
 * Stored settings with no logic of their own. QVDataManager's factories set every one to its
 * defaults, and the request's or batch's blocks read them back while the run goes on.
 */
#pragma once

#include <memory>

namespace platform {
class View;
class ProgressHUD;
} // namespace platform

// The request core's flags, the same on a request and on a batch: the
// progress overlay and where it shows, the error messages, and the download
// cache's policies.
class RequestCoreFlags {
public:
    std::shared_ptr<platform::ProgressHUD> hud() const { return hud_; }
    void setHud(std::shared_ptr<platform::ProgressHUD> hud) { hud_ = std::move(hud); }
    bool showHUD() const { return showHUD_; }
    void setShowHUD(bool show) { showHUD_ = show; }
    // The view is held weakly, so the flags do not keep it alive. Once it is gone this returns
    // null, and the started blocks fall back to the key window.
    std::shared_ptr<platform::View> hudSuperView() const { return hudSuperView_.lock(); }
    void setHudSuperView(const std::shared_ptr<platform::View>& view) { hudSuperView_ = view; }
    double errorDur() const { return errorDur_; }
    void setErrorDur(double seconds) { errorDur_ = seconds; }
    bool showError() const { return showError_; }
    void setShowError(bool show) { showError_ = show; }

    int cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(int policy) { cachePolicy_ = policy; }
    int cacheStoragePolicy() const { return cacheStoragePolicy_; }
    void setCacheStoragePolicy(int policy) { cacheStoragePolicy_ = policy; }
    double secondsToCache() const { return secondsToCache_; }
    void setSecondsToCache(double seconds) { secondsToCache_ = seconds; }

protected:
    // The constructor and non-virtual destructor are protected, so the flags exist only as the
    // base of a request or batch and are not deleted through this type.
    RequestCoreFlags() = default;
    ~RequestCoreFlags() = default;

    std::shared_ptr<platform::ProgressHUD> hud_;
    bool showHUD_ = false;
    std::weak_ptr<platform::View> hudSuperView_;
    double errorDur_ = 2.0;
    bool showError_ = false;
    int cachePolicy_ = 4;
    int cacheStoragePolicy_ = 0;
    double secondsToCache_ = 0;
};
