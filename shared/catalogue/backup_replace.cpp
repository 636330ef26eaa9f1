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

bool close_files(line_reader& old_list, list_writer& temp_file, std::string_view base) {
    // A file that was only read has lost nothing when its close fails: the
    // replacement goes on, and succeeds or fails by its own steps.
    if (!old_list.close()) report("ERROR closing old " + std::string(base) + "DSK");
    // A temporary file that could not be written out whole must not become
    // the list.
    if (temp_file.close(true)) return true;
    report("ERROR closing " + std::string(base) + "$$$");
    return false;
}

bool may_replace(const list_place& place, std::string_view base, std::string_view extension) {
    if (!is_read_only(place.list)) return true;
    report_not_installed(base, extension);
    return false;
}

namespace {

void report_no_backup(std::string_view base, std::string_view extension) {
    report("ERROR renaming " + std::string(base) + std::string(extension) + " to .BAK");
    report_not_installed(base, extension);
}

}  // namespace

bool make_backup(const list_place& place, std::string_view base, std::string_view extension) {
    // A read-only backup is never replaced (nor deleted): the list cannot
    // keep its old content under that name.
    if (is_read_only(place.backup)) {
        report_no_backup(base, extension);
        return false;
    }
    // One left by a program that was ended while it made its backup.
    delete_file(place.new_backup);
    // The new backup is a second name of the old list, or a copy of it;
    // either way the list's name keeps the old content until the new one
    // replaces it in one step, and the backup before stays meanwhile.
    if (keep_under_second_name(place.list, place.new_backup)) return true;
    report_no_backup(base, extension);
    return false;
}

bool keep_backup(const list_place& place, std::string_view base, std::string_view extension) {
    if (rename_file(place.new_backup, place.backup, true)) return true;
    drop_new_backup(place);
    report_no_backup(base, extension);
    return false;
}

void drop_new_backup(const list_place& place) { delete_file(place.new_backup); }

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
    place.new_backup = beside(place.directory, std::string(base) + "BA$");
    return place;
}

bool replace_with_backup(line_reader& old_list, list_writer& temp_file,
                         std::string_view base, std::string_view extension) {
    return replace_with_backup(old_list, temp_file, base, extension, place_of_list(base, extension));
}

bool replace_with_backup(line_reader& old_list, list_writer& temp_file, std::string_view base,
                         std::string_view extension, const list_place& place) {
    using namespace replacement;
    if (!close_files(old_list, temp_file, base)) return false;
    if (!may_replace(place, base, extension) || !make_backup(place, base, extension) ||
        !keep_backup(place, base, extension))
        return false;
    if (!install(place, base, extension)) {
        sync_directory(place.directory);
        return false;
    }
    // The new name is sure only once the directory is on stable storage.
    if (!sync_directory(place.directory)) {
        report_not_installed(base, extension);
        return false;
    }
    return true;
}

}  // namespace dsk
