// The fixture of the tests whose lists stand on a small file system of
// their own (a tmpfs mounted for one test, so that it can be filled or made
// read-only).  Skipped where mounting is not possible.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "list_files.h"
#include "scratch.h"

namespace dsktest {

class small_fs_test : public testing::Test {
protected:
    void SetUp() override {
        std::string why = why_no_mount();
        if (!why.empty()) GTEST_SKIP() << why;
    }
    // Mounts a file system of the given size ("1m") at dir().
    void mount(const std::string& size) {
        fs_ = std::make_unique<small_fs>(scratch_ / "fs", size);
        ASSERT_TRUE(fs_->mounted());
    }
    std::string dir() const { return fs_->path(); }

    scratch_dir scratch_;           // declared first: goes last
    std::unique_ptr<small_fs> fs_;  // unmounted before the scratch directory goes
};

}  // namespace dsktest
