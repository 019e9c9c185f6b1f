#include "FoundationTestSupport.h"

#include "platform/Keychain.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::Keychain;
using platform::KeychainItem;

namespace {

// The file's mode bits as the system sees them.
unsigned modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0xFFFF;
    }
    return unsigned(info.st_mode) & 0777u;
}

} // namespace

TEST(Keychain, ItemsLiveInAnOwnerOnlyFileAndSurviveAReopen)
{
    foundationtest::StorageSandbox sandbox;
    const QString uuid = QStringLiteral("0F4C5A8E-7B1D-4E2A-9C3F-5D6E7F809A1B");
    ASSERT_TRUE(Keychain::shared().setItem({"UUID", uuid, {}}));
    ASSERT_TRUE(Keychain::shared().setItem({"other", "acct", QByteArray("secret")}));

    const QString file = Keychain::shared().filePath();
    EXPECT_TRUE(file.startsWith(sandbox.path()));
    EXPECT_EQ(modeOf(file), 0600u);

    Keychain::resetSharedForTesting();
    const auto item = Keychain::shared().item("UUID");
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->account, uuid);
    EXPECT_EQ(Keychain::shared().item("other")->value, QByteArray("secret"));
    EXPECT_FALSE(Keychain::shared().item("missing").has_value());

    EXPECT_TRUE(Keychain::shared().deleteItem("other"));
    EXPECT_FALSE(Keychain::shared().deleteItem("other"));
    Keychain::resetSharedForTesting();
    EXPECT_FALSE(Keychain::shared().item("other").has_value());
    EXPECT_TRUE(Keychain::shared().item("UUID").has_value());
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(Keychain, ReplacingAnItemKeepsOneItemPerService)
{
    foundationtest::StorageSandbox sandbox;
    Keychain keychain(platform::Storage::dataFilePath("kc.cbor"));
    ASSERT_TRUE(keychain.setItem({"UUID", "first", {}}));
    ASSERT_TRUE(keychain.setItem({"UUID", "second", {}}));
    EXPECT_EQ(Keychain(keychain.filePath()).item("UUID")->account, "second");
}

TEST(Keychain, DamagedFileMeansNoItemsAndIsReplacedOnTheNextChange)
{
    foundationtest::StorageSandbox sandbox;
    const QString path = platform::Storage::dataFilePath("kc.cbor");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x9f\x01garbage");
    }
    Keychain keychain(path);
    EXPECT_FALSE(keychain.item("UUID").has_value());
    ASSERT_TRUE(keychain.setItem({"UUID", "fresh", {}}));
    EXPECT_EQ(Keychain(path).item("UUID")->account, "fresh");
}
