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

}  // namespace

void replace_with_backup(line_reader& old_list, list_writer& temp_file,
                         std::string_view base, std::string_view extension) {
    const std::string final_name = std::string(base) + std::string(extension);
    const std::string temp_name = std::string(base) + "$$$";
    const std::string backup_name = std::string(base) + "BAK";
    const std::string install_failed =
        "ERROR renaming " + temp_name + " to ." + std::string(extension);

    if (!old_list.close()) report("ERROR closing old " + final_name);

    // A temporary file that could not be written out whole must not become
    // the list: leave everything as it was.
    if (!temp_file.close(true)) {
        report("ERROR closing " + temp_name);
        return;
    }

    delete_file(backup_name);  // none before the first rewrite; a read-only one stays

    // The backup is made as a second name of the old list, so the list's
    // name keeps the old content until the new one replaces it in one step.
    bool moved = false;
    if (!keep_under_second_name(final_name, backup_name, moved)) {
        report("ERROR renaming " + final_name + " to .BAK");
        // Only a list that has vanished meanwhile leaves its name free.
        if (file_exists(final_name) || !rename_file(temp_name, final_name, false))
            report(install_failed);
        sync_current_directory();
        return;
    }
    if (!rename_file(temp_name, final_name, !moved)) {
        report(install_failed);
        // The old content goes back under the list's name.
        if (moved) rename_file(backup_name, final_name, false);
    }
    sync_current_directory();
}

}  // namespace dsk
