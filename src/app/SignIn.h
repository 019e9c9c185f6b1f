#pragma once

#include "model/AlertItem.h"
#include "model/InfoItem.h"
#include "model/MessageItem.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class ViewController;
}

// How a screen asks for a signed-in visitor: it opens the personal screen,
// which shows the sign-in panel when nobody is signed in and the visitor's
// summary otherwise. The account folder registers the screen at start-up
// (the program's main, and the tests of the screens that ask), so the
// feature folders that ask need not know it.
namespace app::signin {

// What the screen that asks hands the personal screen.
struct Request {
    // Run after a sign-in made there, just before the personal screen goes
    // back to the screen that asked. Empty: after a sign-in the personal
    // screen stays and shows the visitor's summary.
    std::function<void()> afterSignIn;
    // For the summary the map opens: the area messages of its notification
    // button, the notification row that opened it (which picks the tab), the
    // map's hand-offs for a place and a saved route, and what a sign-out
    // there ends.
    QList<MessageItemPtr> messages;
    AlertItemPtr alertItem;
    std::function<void(InfoItemPtr)> showInMap;
    std::function<void(QString, QList<InfoItemPtr>)> showMyRoute;
    std::function<void()> onSignOut;
};

using ScreenFactory = std::function<std::shared_ptr<platform::ViewController>(const Request&)>;

// Registers how the personal screen is made; the last registration holds.
void registerScreen(ScreenFactory make);

// Pushes the personal screen, animated, on the navigation of `from`; nothing
// without a navigation (or, with a warning, before a screen is registered).
void present(platform::ViewController& from, Request request = {});
// The same for a screen that only wants `afterSignIn` run after a sign-in.
void present(platform::ViewController& from, std::function<void()> afterSignIn);

} // namespace app::signin
