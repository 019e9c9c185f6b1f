#include "FoundationTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using platform::Storage;

TEST(Storage, OverrideFolderHoldsDataAndCachesApart)
{
    foundationtest::StorageSandbox sandbox;
    const QString data = Storage::dataDir();
    const QString cache = Storage::cacheDir();
    EXPECT_TRUE(data.startsWith(sandbox.path()));
    EXPECT_TRUE(cache.startsWith(sandbox.path()));
    EXPECT_NE(data, cache);
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_TRUE(QFileInfo(cache).isDir());
    EXPECT_EQ(Storage::dataFilePath("x.cbor"), data + "/x.cbor");
    EXPECT_EQ(Storage::cacheFilePath("video"), cache + "/video");
}

TEST(Storage, FoldersAreRecreatedWhenRemoved)
{
    foundationtest::StorageSandbox sandbox;
    const QString data = Storage::dataDir();
    ASSERT_TRUE(QDir(data).removeRecursively());
    EXPECT_EQ(Storage::dataDir(), data);
    EXPECT_TRUE(QFileInfo(data).isDir());
}
