#include "FoundationTestSupport.h"

#include "ConsoleCapture.h"
#include "platform/Keychain.h"

#include <QDir>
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
    Keychain keychain(platform::Storage::dataDir() + "/kc.cbor");
    ASSERT_TRUE(keychain.setItem({"UUID", "first", {}}));
    ASSERT_TRUE(keychain.setItem({"UUID", "second", {}}));
    EXPECT_EQ(Keychain(keychain.filePath()).item("UUID")->account, "second");
}

TEST(Keychain, DamagedFileMeansNoItemsAndIsReplacedOnTheNextChange)
{
    foundationtest::StorageSandbox sandbox;
    const QString path = platform::Storage::dataDir() + "/kc.cbor";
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

// A change that cannot be stored (a folder where the file belongs, as a full
// disk or read-only storage) holds for the run, as the other stores' changes
// do, and goes to the file once it can be written. The file is one console
// line, whether it failed to be read or to be written.
TEST(Keychain, AChangeThatCannotBeStoredHoldsForTheRunAndIsStoredLater)
{
    foundationtest::StorageSandbox sandbox;
    const QString path = platform::Storage::dataDir() + "/kc.cbor";
    ASSERT_TRUE(QDir().mkpath(path));
    testsupport::ConsoleCapture console;
    Keychain keychain(path);
    EXPECT_FALSE(keychain.item("UUID").has_value());
    EXPECT_FALSE(keychain.setItem({"UUID", "held", {}}));
    EXPECT_FALSE(keychain.setItem({"User", "visitor", QByteArray("digest")}));
    EXPECT_TRUE(keychain.holdsUnstoredChanges());
    EXPECT_EQ(keychain.item("UUID")->account, "held");
    EXPECT_FALSE(keychain.deleteItem("User"));
    EXPECT_FALSE(keychain.item("User").has_value());
    EXPECT_FALSE(keychain.storeHeldChanges());
    EXPECT_TRUE(QFileInfo(path).isDir());
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].text.contains("cannot be read (a folder)")) << lines[0].text.toStdString();

    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_TRUE(keychain.storeHeldChanges());
    EXPECT_FALSE(keychain.holdsUnstoredChanges());
    const Keychain read(path);
    ASSERT_TRUE(read.item("UUID").has_value());
    EXPECT_EQ(read.item("UUID")->account, "held");
    EXPECT_FALSE(read.item("User").has_value());
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(console.lines().size(), 1u);
}

// A pipe or a device where a store's file belongs is not opened for reading
// (a pipe's open waits for a writer, and the start with it): one line, and
// the store starts empty.
TEST(Keychain, APipeOrADeviceInTheFilesPlaceIsNotRead)
{
    foundationtest::StorageSandbox sandbox;
    const QString pipe = platform::Storage::dataDir() + "/pipe.cbor";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        testsupport::ConsoleCapture console;
        const Keychain keychain(path);
        EXPECT_FALSE(keychain.item("UUID").has_value());
        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].text.contains(path == pipe ? "(a pipe)" : "(a device)")) << lines[0].text.toStdString();
    }
}
