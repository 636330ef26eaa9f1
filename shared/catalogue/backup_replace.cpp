#include "catalogue/backup_replace.h"

#include <cstdio>
#include <string>

#include "platform/file_layer.h"

namespace dsk {

namespace {

std::string beside(const std::string& directory, std::string_view name) {
    if (directory.empty()) return spelling_in_current_directory(name);
    return spelling_in_current_directory((directory == "/" ? directory : directory + "/") + std::string(name));
}

}  // namespace

namespace replacement {

void report(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
}

void report_not_installed(std::string_view base, std::string_view extension) {
    report("ERROR renaming " + std::string(base) + "$$$ to ." + std::string(extension));
}

bool close_files(line_reader& old_list, list_writer& temp_file, std::string_view base, bool& old_closed) {
    old_closed = old_list.close();
    if (!old_closed) report("ERROR closing old " + std::string(base) + "DSK");
    // A temporary file that could not be written out whole must not become
    // the list.
    if (temp_file.close(true)) return true;
    report("ERROR closing " + std::string(base) + "$$$");
    return false;
}

bool make_backup(const list_place& place, std::string_view base, std::string_view extension) {
    delete_file(place.backup);  // none before the first rewrite; a read-only one stays
    // The backup is a second name of the old list, or a copy of it; either
    // way the list's name keeps the old content until the new one replaces
    // it in one step.
    if (keep_under_second_name(place.list, place.backup)) return true;
    report("ERROR renaming " + std::string(base) + std::string(extension) + " to .BAK");
    report_not_installed(base, extension);
    return false;
}

bool install(const list_place& place, std::string_view base, std::string_view extension) {
    if (rename_file(place.temp, place.list, true)) return true;
    report_not_installed(base, extension);
    return false;
}

}  // namespace replacement

list_place place_of_list(std::string_view base, std::string_view extension) {
    list_place place;
    place.list = where_link_leads(std::string(base) + std::string(extension));
    place.directory = directory_part(place.list);
    place.temp = beside(place.directory, std::string(base) + "$$$");
    place.backup = beside(place.directory, std::string(base) + "BAK");
    return place;
}

bool replace_with_backup(line_reader& old_list, list_writer& temp_file,
                         std::string_view base, std::string_view extension) {
    return replace_with_backup(old_list, temp_file, base, extension, place_of_list(base, extension));
}

bool replace_with_backup(line_reader& old_list, list_writer& temp_file, std::string_view base,
                         std::string_view extension, const list_place& place) {
    using namespace replacement;
    bool old_closed = true;
    if (!close_files(old_list, temp_file, base, old_closed)) return false;
    if (!make_backup(place, base, extension)) return false;
    if (!install(place, base, extension)) {
        sync_directory(place.directory);
        return false;
    }
    // The new name is sure only once the directory is on stable storage.
    if (!sync_directory(place.directory)) {
        report_not_installed(base, extension);
        return false;
    }
    return old_closed;
}

}  // namespace dsk
