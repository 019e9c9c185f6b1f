/*
 * Builds a VersionItem from the distribution service's top-level reply, reading its change log,
 * short version and update address as text.
 */
#include "model/VersionItem.h"

#include "model/RecordReading.h"

using namespace model;

std::shared_ptr<VersionItem> VersionItem::readVersion(const QJsonObject& reply)
{
    auto item = std::make_shared<VersionItem>();
    item->setMessage(read::text(reply, "changelog"));
    item->setVersionShort(read::text(reply, "versionShort"));
    item->setUpdateURL(read::text(reply, "update_url"));
    return item;
}
