// --help (-h), --version (-V) and unknown "--" options, on each program:
// each answers at once, without its banner or dialogue and without touching
// a list, as a Linux tool does.
#include <gtest/gtest.h>

#include <string>

#include "catalogue_dir.h"
#include "list_files.h"

using namespace dsktest;

namespace {

class StandardOptions : public testing::TestWithParam<std::string> {
protected:
    // Runs the program with the arguments and by default a reply that the
    // dialogue would take; the lists must be as they were afterwards.
    run_result run(std::vector<std::string> args, const std::string& input = "3\n") {
        catalogue_dir cat("ALPHA.TXT       1200 003/\r\n", "  100K 003 \r\n");
        dir_snapshot before = snapshot(cat.lists());
        run_result r = cat.run(GetParam(), input, drive_options({{"DSK_DRIVE_A", cat.disk("a")}}, std::move(args)));
        EXPECT_EQ(snapshot(cat.lists()), before) << "the lists changed";
        return r;
    }
};

TEST_P(StandardOptions, HelpShowsUsageAndEndsBeforeTheDialogue) {
    const std::string name = GetParam();
    for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"a", "--help"},
                             std::vector<std::string>{"-h"}}) {
        run_result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.starts_with("Usage: " + name)) << r.out;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(name + "(1)"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << "no banner, no prompt";
    }
}

TEST_P(StandardOptions, VersionIsOneLineWithTheName) {
    const std::string name = GetParam();
    for (const char* option : {"--version", "-V"}) {
        run_result r = run({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_TRUE(r.out.starts_with(name + " 1.")) << r.out;
        EXPECT_TRUE(r.out.ends_with(")\n")) << r.out;
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST_P(StandardOptions, UnknownOptionIsAnErrorWithStatus2) {
    const std::string name = GetParam();
    run_result r = run({"--frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, name + ": unrecognized option '--frobnicate'\nTry '" + name +
                         " --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, StandardOptions,
                         testing::Values("dskscan", "dsklist", "dskdrop", "dskhole", "dskfind", "dskcheck"),
                         [](const auto& info) { return info.param; });

// The four programs of the dialogue: after "--", "--help" is an argument
// like any other, and the run goes on to the banner.
class DialogueOptions : public StandardOptions {};

TEST_P(DialogueOptions, AnArgumentAfterADoubleDashIsNoOption) {
    run_result r = run({"--", "--help"}, "");  // end of input at the first prompt
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(" Ver 1."), std::string::npos) << "the banner, as in any run: " << r.err;
}

INSTANTIATE_TEST_SUITE_P(Programs, DialogueOptions, testing::Values("dskscan", "dsklist", "dskdrop", "dskhole"),
                         [](const auto& info) { return info.param; });

}  // namespace
