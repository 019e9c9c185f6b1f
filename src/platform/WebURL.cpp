#include "platform/WebURL.h"

namespace platform {

bool isWebScheme(const QString& scheme)
{
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isWebURL(const QUrl& url) { return url.isValid() && !url.host().isEmpty() && isWebScheme(url.scheme()); }

} // namespace platform
