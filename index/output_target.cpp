#include "output_target.h"

#include <cstdio>
#include <string>

#include "catalogue/list_names.h"
#include "drives/drive_table.h"
#include "platform/file_layer.h"
#include "platform/host_files.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace dsk {

namespace {

std::string directory_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_part(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the path reaches a list of the current directory or its
// temporary or backup file, by any spelling, path or link.
bool reaches_catalogue_file(const std::string& path) {
    auto here = status_of(".");
    if (!here) return true;  // cannot tell: refuse
    if (auto target = status_of(path)) {
        for (std::string_view name : catalogue_family) {
            auto candidate = status_of(spelling_in_current_directory(name));
            if (candidate && candidate->same_file(*target)) return true;
        }
    }
    // A file still to be created: where would it stand, under which name?
    // Creating through a link creates the file at the end of the chain.
    std::string where = path;
    for (int hops = 0; hops < 40; ++hops) {
        auto to = read_link(where);
        if (!to) break;
        where = (*to)[0] == '/' ? *to : directory_of(where) + "/" + *to;
    }
    auto dir = status_of(directory_of(where));
    if (!dir || !dir->same_file(*here)) return false;
    std::string name = last_part(where);
    for (std::string_view file : catalogue_family)
        if (equal_ignoring_case(name, file)) return true;
    return false;
}

// The host path for a name typed in MS-DOS form, or empty when there is none.
std::string host_path(std::string_view name) {
    std::string path;
    if (name.size() >= 2 && name[1] == ':') {
        // A drive; one that is not a letter ("1:") is no drive at all.
        std::string dir = is_letter(name[0]) ? drive_directory(name[0]) : std::string();
        std::string_view rest = name.substr(2);
        while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.remove_prefix(1);
        if (dir.empty() || rest.empty()) return {};
        path = dir + "/" + std::string(rest);
    } else {
        path = name;
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::unique_ptr<output_target> open_spooler() {
    auto spooler = start_command_reading("lp");
    if (!spooler) return nullptr;
    return std::make_unique<output_target>(list_writer(std::move(spooler->input)), spooler->pid);
}

}  // namespace

std::unique_ptr<output_target> output_target::open(std::string_view name) {
    std::string device = to_upper(name);
    if (device == "CON:") {
        std::fflush(stdout);
        return std::make_unique<output_target>(
            list_writer(file_handle::standard_output(), line_end::lf), 0);
    }
    if (device == "PRN:" || device == "LST:") return open_spooler();

    std::string path = host_path(name);
    if (path.empty() || reaches_catalogue_file(path)) return nullptr;
    auto file = create_file(path);
    if (!file) return nullptr;
    return std::make_unique<output_target>(list_writer(std::move(*file)), 0);
}

bool output_target::close() {
    bool ok = writer_.close(false);
    if (spooler_ > 0) {
        if (!wait_for_command(spooler_)) ok = false;
        spooler_ = 0;
    }
    return ok;
}

}  // namespace dsk
