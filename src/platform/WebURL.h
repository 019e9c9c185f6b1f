#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// The guide goes to the web only by http and https (in any case): no file,
// script or other application's address is loaded or handed on as a page.
bool isWebScheme(const QString& scheme);
// A web page's address: valid, http(s), with a host.
bool isWebURL(const QUrl& url);
// Whether `url` lies on the host of `named`: the same scheme, host and port,
// or the same host by https where `named` is http (the upgrade a server
// sends its visitors on to). A page the guide asks for shows only from there.
bool isOnHostOf(const QUrl& named, const QUrl& url);
// An address as the console shows it: without its query, fragment or user,
// its escapes as they are, but for those of letters and of text beyond
// ASCII, which show as what they stand for. A space stays "%20", so that
// the address ends in the line where it ends.
QString bareWebAddress(const QUrl& url);

} // namespace platform
