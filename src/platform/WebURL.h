#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The guide goes to the web only by http and https (in any case): no file,
// script or other application's address is loaded or handed on as a page.
bool isWebScheme(const QString& scheme);
// A web page's address: valid, http(s), with a host.
bool isWebURL(const QUrl& url);

} // namespace platform
