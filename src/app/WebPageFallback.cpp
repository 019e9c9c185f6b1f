/*
 * Lets the platform hand web addresses to the guide's page screen, pushed on the key window's root
 * navigation.
 */
#include "app/WebPageFallback.h"

#include "app/WebViewController.h"

#include "platform/Application.h"
#include "platform/NavigationController.h"
#include "platform/Window.h"

namespace webpagefallback {

bool showInGuide(const QUrl& url)
{
    auto* window = platform::Window::keyWindow();
    auto navigation =
        window ? std::dynamic_pointer_cast<platform::NavigationController>(window->rootViewController()) : nullptr;
    const QString address = url.toString(QUrl::FullyEncoded);
    // Uses the same webURL check the screen applies when it loads, so an address that check
    // rejects is refused here.
    if (!navigation || WebViewController::webURL(address).isEmpty())
        return false;
    auto page = std::make_shared<WebViewController>();
    page->setUrlString(address);
    navigation->pushViewController(page, true);
    return true;
}

void install() { platform::Application::shared().setWebFallback(&showInGuide); }

} // namespace webpagefallback
