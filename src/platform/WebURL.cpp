/*
 * Checks that URLs are web addresses (http or https in any case, with a host), decides whether one
 * address is on another's host, and strips an address down to its scheme, host, port and path.
 */
#include "platform/WebURL.h"

namespace platform {

namespace {

int effectivePort(const QUrl& url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

} // namespace

bool isWebScheme(const QString& scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isWebURL(const QUrl& url) { return url.isValid() && !url.host().isEmpty() && isWebScheme(url.scheme()); }

bool isOnHostOf(const QUrl& named, const QUrl& url)
{
    if (!isWebURL(named) || !isWebURL(url) || named.host().compare(url.host(), Qt::CaseInsensitive) != 0)
        return false;
    const bool namedSecure = named.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // On the same scheme, the ports must match.
    if (namedSecure == secure)
        return effectivePort(named) == effectivePort(url);
    // From http to https only, on whatever port the host serves https.
    return secure;
}

QString bareWebAddress(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(QUrl::EncodeSpaces);
}

} // namespace platform
