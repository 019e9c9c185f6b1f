/*
 * Keeps one replaceable factory for the personal screen and pushes what it makes onto the asking
 * screen's navigation.
 */
#include "app/SignIn.h"

#include "platform/NavigationController.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSignIn, "museum.app.signin", QtWarningMsg)

namespace app::signin {

namespace {

ScreenFactory& factory()
{
    // Empty until registerScreen runs; as a function-local static it exists from first use.
    static ScreenFactory make;
    return make;
}

} // namespace

void registerScreen(ScreenFactory make) { factory() = std::move(make); }

void present(platform::ViewController& from, Request request)
{
    auto* navigation = from.navigationController();
    // A screen outside any navigation opens nothing, and no warning is logged.
    if (!navigation)
        return;
    if (!factory()) {
        qCWarning(lcSignIn) << "no personal screen is registered; nothing opens";
        return;
    }
    navigation->pushViewController(factory()(request), true);
}

void present(platform::ViewController& from, std::function<void()> afterSignIn)
{
    Request request;
    request.afterSignIn = std::move(afterSignIn);
    present(from, std::move(request));
}

} // namespace app::signin
