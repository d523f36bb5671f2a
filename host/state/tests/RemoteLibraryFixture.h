#pragma once

// The library "Remote" (one event, "Far", of two timelines) on a share of the test's own that
// answers each request after 5 ms until it is silenced. The test is skipped, saying why, where
// FUSE cannot be mounted.

#include "core/tests/LibraryFixture.h"
#include "host/query/tests/QueryFixture.h"
#include "samples/SampleLibraryWriter.h"
#include "testing/SilentShare.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace tandrel::testing {

struct RemoteLibraryFixture : ::testing::Test {
    void SetUp() override {
        if (!share.refusal().empty()) {
            GTEST_SKIP() << share.refusal();
        }
    }

    ScratchFolder folder;
    const std::filesystem::path remote = sample::SampleLibraryWriter::write(
        describedLibrary("Remote", {{"Far", 2}}), folder / "share");
    SilentShare share{TANDREL_SILENT_FS, folder / "share", folder / "mounted",
                      std::chrono::milliseconds(5)};
    // The library as the share shows it.
    const std::filesystem::path onShare = folder / "mounted" / remote.filename();
};

} // namespace tandrel::testing
