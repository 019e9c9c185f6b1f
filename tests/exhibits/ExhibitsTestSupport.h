#pragma once

// The exhibit screens on the root navigation in a visible window, against
// the demo museum (its encyclopaedia included), with "explorer" signed in
// unless a test signs out. Addresses handed to the system are caught.
#include "../study/StudyTestSupport.h"

#include "platform/Application.h"
#include "platform/Label.h"
#include "platform/ProgressHUD.h"
#include "platform/WebView.h"
#include "service/TransferWatchdog.h"

#include <QUrl>

#include <vector>

// The ways a request fails that the screens must survive: a refusing reply
// code, a body that is no JSON, a connection dropped half way.
struct RequestFault {
    const char* name;
    museumserver::Fault fault;
};
inline std::vector<RequestFault> requestFaults()
{
    return {{"refused", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
            {"not JSON", museumserver::Fault::malformed()},
            {"dropped", museumserver::Fault::drop()}};
}

class ExhibitScreenTest : public StudyScreenTest {
protected:
    void SetUp() override
    {
        StudyScreenTest::SetUp();
        platform::Application::shared().setOpenURLHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        platform::UserDefaults::standardUserDefaults().setObject(museum.baseUrl() + QStringLiteral("wiki/"),
                                                                 kEncyclopaediaBase);
        // The screens give a page up after the setting "RequestTimeout" of
        // wall time (20 s), counted from the load that starts the browser
        // engine: on a loaded machine the engine's start and first page took
        // longer, the page was given up and never showed. No test here waits
        // for that time-out.
        platform::UserDefaults::standardUserDefaults().setObject(
            kPageTimeoutSeconds, QString::fromLatin1(transferwatchdog::kRequestTimeoutKey));
    }

    void TearDown() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(transferwatchdog::kRequestTimeoutKey));
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            kEncyclopaediaBase);
        platform::Application::shared().setOpenURLHandler(nullptr);
        StudyScreenTest::TearDown();
    }

    // Waits, letting time pass, until the condition holds; a browser page
    // takes its own (wall) time to load and to draw.
    bool settleUntil(const std::function<bool()>& condition)
    {
        return testsupport::waitAdvancing(clock, condition);
    }
    // Waits until the page has loaded and is shown live with its text.
    bool pageShown(const platform::WebView& page)
    {
        return settleUntil([&] {
            return !page.isLoading() && page.isPageLive() && testsupport::showsPageContent(*window, page);
        });
    }
    // Waits until the page is shown live, scaled to fit the view's width.
    bool pageFits(const platform::WebView& page)
    {
        return settleUntil([&] {
            return !page.isLoading() && page.isPageLive() && testsupport::showsPageAtItsWidth(*window, page);
        });
    }

    // Lets time pass frame by frame: a layer animation's end, which chains of
    // the result continue from, is seen on the first frame after it.
    void play(double seconds)
    {
        const double step = 0.005;
        double done = 0;
        for (; seconds - done > step; done += step)
            clock.advance(step);
        clock.advance(seconds - done);
    }

    // The texts of the overlays showing on a view (the window by default).
    std::vector<QString> overlayTexts(const platform::View* view = nullptr) const
    {
        return testsupport::overlayTexts(view ? view : window.get());
    }
    bool showsText(const QString& text, const platform::View* view = nullptr) const
    {
        const auto texts = overlayTexts(view);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Every label text under a view, depth first.
    static QStringList labelTexts(const platform::View& view)
    {
        QStringList texts;
        if (auto* label = dynamic_cast<const platform::Label*>(&view))
            texts << label->text();
        for (const auto& sub : view.subviews())
            texts << labelTexts(*sub);
        return texts;
    }

    std::vector<QUrl> opened;

private:
    // The settings key of the article base (exhibits::kEncyclopaediaBaseKey;
    // its header's namespace would clash with the tests' own names).
    inline static const QString kEncyclopaediaBase = QStringLiteral("EncyclopaediaBase");
    // Longer than any wait of the tests (pageShown gives up after 60 s).
    static constexpr int kPageTimeoutSeconds = 300;
};
