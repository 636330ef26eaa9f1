// A scratch catalogue for the program tests: a directory holding the two
// lists, and room beside it for the disks that the tests catalogue.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "scratch.h"

namespace dsktest {

class catalogue_dir {
public:
    // Creates the directory with both lists, holding the given content.
    explicit catalogue_dir(const std::string& master = "", const std::string& free = "");

    std::string lists() const { return scratch_ / "cat"; }     // the lists' directory
    std::string file(const std::string& name) const { return lists() + "/" + name; }
    std::string master() const { return read_file(file("DSKMAST.DSK")); }
    std::string free() const { return read_file(file("DSKFREE.DSK")); }
    // A new empty directory beside the lists, for a disk's tree.
    std::string disk(const std::string& name) const;
    std::string scratch(const std::string& name) const { return scratch_ / name; }

    // Runs a program in the lists' directory.
    run_result run(const std::string& program, const std::string& input, run_options options = {}) const;

private:
    scratch_dir scratch_;
};

// Options that define drives and pass arguments.
run_options drive_options(std::vector<std::pair<std::string, std::string>> env,
                          std::vector<std::string> args = {});

// Makes a file of the given content, creating its directories.
void put_file(const std::string& path, const std::string& content = "");

}  // namespace dsktest
