#pragma once

#include <QUrl>

// A kiosk may have no browser: the web addresses no application on the
// machine takes open inside the guide instead, in its web page screen pushed
// on the key window's root navigation, whose back arrow returns to where the
// visitor was. The platform knows nothing of the screen; the guide hands it
// this at start.
namespace webpagefallback {

// Pushes the page screen for the address; false when there is no root
// navigation to push it on or the address is no web page.
bool showInGuide(const QUrl& url);
// Makes showInGuide the platform's web fallback.
void install();

} // namespace webpagefallback
