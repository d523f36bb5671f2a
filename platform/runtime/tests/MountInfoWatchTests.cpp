// The mount table's changes and what they do to a folder's identity, on a tmpfs mounted for the
// test: only root may mount one, so the test is skipped for anyone else. The table is the
// machine's: other programs may change it meanwhile, so changes are counted at least.

#include "platform/runtime/FolderIdentity.h"
#include "platform/runtime/MountInfoWatch.h"
#include "platform/runtime/tests/TmpfsMount.h"

#include "core/tests/LibraryFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(MountInfoWatch, HearsAMountAndALazyUnmountAndTheFolderAtTheirPlaceChanges) {
    tandrel::testing::ScratchFolder folder;
    const fs::path place = folder / "Drive";
    fs::create_directories(place);
    int changes = 0;
    const auto watch = MountInfoWatch::open([&] { ++changes; });
    ASSERT_TRUE(watch);

    const std::optional<FolderIdentity> before = FolderIdentity::of(place);
    ASSERT_TRUE(before);
    testing::TmpfsMount drive(place);
    if (!drive.isMounted()) {
        GTEST_SKIP() << drive.refusal();
    }
    QCoreApplication::processEvents();
    EXPECT_GE(changes, 1);
    const std::optional<FolderIdentity> mounted = FolderIdentity::of(place);
    ASSERT_TRUE(mounted);
    EXPECT_NE(mounted->device, before->device);
    EXPECT_NE(mounted->mountID, before->mountID);

    const int heard = changes;
    drive.unmount();
    QCoreApplication::processEvents();
    EXPECT_GT(changes, heard);
    EXPECT_EQ(FolderIdentity::of(place), before);

    EXPECT_EQ(FolderIdentity::of(folder / "missing"), std::nullopt);
    tandrel::testing::writeFile(folder / "file", "");
    EXPECT_EQ(FolderIdentity::of(folder / "file"), std::nullopt) << "a file is no folder";
}

} // namespace
} // namespace platform
