// The programs at a terminal: when input ends at a prompt (Ctrl-D), the
// program ends the prompt's line, so that the shell's prompt that follows
// starts on a line of its own.
#include <gtest/gtest.h>

#include <string>

#include "catalogue_dir.h"

using namespace dsktest;

namespace {

struct prompt_case {
    const char* program;
    const char* prompt;  // the last thing the program shows before it waits
};

void PrintTo(const prompt_case& c, std::ostream* os) { *os << c.program; }

class AtATerminal : public testing::TestWithParam<prompt_case> {};

TEST_P(AtATerminal, EndOfInputAtAPromptEndsItsLine) {
    catalogue_dir cat;
    run_options options;
    options.cwd = cat.lists();
    options.terminal = true;
    interactive_program program(GetParam().program, options);
    ASSERT_TRUE(program.wait_for(GetParam().prompt)) << program.out();
    run_result r = program.finish();  // Ctrl-D
    EXPECT_EQ(r.status, 0);
    // The terminal turns each line feed into carriage return and line feed.
    EXPECT_TRUE(r.out.ends_with(std::string(GetParam().prompt) + "\r\n")) << testing::PrintToString(r.out);
}

INSTANTIATE_TEST_SUITE_P(Programs, AtATerminal,
                         testing::Values(prompt_case{"dskscan", "Enter drive letter: "},
                                         prompt_case{"dskdrop", "Enter disk number of up to 3 digits: "}),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
