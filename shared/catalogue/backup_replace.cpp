#include "catalogue/backup_replace.h"

#include <cstdio>
#include <string>

#include "platform/file_layer.h"

namespace dsk {

namespace {

void report(const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
}

std::string beside(const std::string& directory, std::string_view name) {
    if (directory.empty()) return spelling_in_current_directory(name);
    return spelling_in_current_directory((directory == "/" ? directory : directory + "/") + std::string(name));
}

}  // namespace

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
    // The messages name the files as the catalogue does, wherever they are.
    const std::string final_name = std::string(base) + std::string(extension);
    const std::string temp_name = std::string(base) + "$$$";
    const std::string install_failed =
        "ERROR renaming " + temp_name + " to ." + std::string(extension);

    bool done = true;
    if (!old_list.close()) {
        report("ERROR closing old " + final_name);
        done = false;
    }

    // A temporary file that could not be written out whole must not become
    // the list: leave everything as it was.
    if (!temp_file.close(true)) {
        report("ERROR closing " + temp_name);
        return false;
    }

    delete_file(place.backup);  // none before the first rewrite; a read-only one stays

    // The backup is a second name of the old list, or a copy of it; either
    // way the list's name keeps the old content until the new one replaces
    // it in one step.
    if (!keep_under_second_name(place.list, place.backup)) {
        report("ERROR renaming " + final_name + " to .BAK");
        // Only a list that has vanished meanwhile leaves its name free.
        bool installed = !file_exists(place.list) && rename_file(place.temp, place.list, false);
        if (!installed) report(install_failed);
        sync_directory(place.directory);
        return false;
    }
    if (!rename_file(place.temp, place.list, true)) {
        report(install_failed);
        done = false;
    }
    sync_directory(place.directory);
    return done;
}

}  // namespace dsk
