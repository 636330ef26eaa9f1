#include "catalogue_dir.h"

#include <filesystem>

namespace dsktest {

catalogue_dir::catalogue_dir(const std::string& master, const std::string& free) {
    std::filesystem::create_directories(lists());
    write_file(file("DSKMAST.DSK"), master);
    write_file(file("DSKFREE.DSK"), free);
}

std::string catalogue_dir::disk(const std::string& name) const {
    std::string path = scratch_ / name;
    std::filesystem::create_directories(path);
    return path;
}

run_result catalogue_dir::run(const std::string& program, const std::string& input,
                              run_options options) const {
    options.input = input;
    options.cwd = lists();
    return run_program(program, options);
}

run_options drive_options(std::vector<std::pair<std::string, std::string>> env,
                          std::vector<std::string> args) {
    run_options options;
    options.env = std::move(env);
    options.args = std::move(args);
    return options;
}

void put_file(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, content);
}

}  // namespace dsktest
