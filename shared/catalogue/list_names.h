// The names of the catalogue's files in the current directory: the two
// lists, the temporary file each is rewritten into, the backup of its
// previous content (and the name it stands under while it is made, until
// it takes the backup's name), and the lock that lets one program at a
// time rewrite.
#pragma once

#include <array>
#include <string_view>

namespace dsk {

inline constexpr std::string_view list_extension = "DSK";
inline constexpr std::string_view temp_extension = "$$$";
inline constexpr std::string_view backup_extension = "BAK";
inline constexpr std::string_view new_backup_extension = "BA$";

// A list, and the files that stand beside it while it is rewritten.
struct list_family {
    std::string_view base, list, temp, backup, new_backup;
};
inline constexpr list_family master_files{"DSKMAST.", "DSKMAST.DSK", "DSKMAST.$$$", "DSKMAST.BAK", "DSKMAST.BA$"};
inline constexpr list_family free_files{"DSKFREE.", "DSKFREE.DSK", "DSKFREE.$$$", "DSKFREE.BAK", "DSKFREE.BA$"};

inline constexpr std::string_view master_base = master_files.base, master_list_name = master_files.list,
                                  master_temp_name = master_files.temp, master_backup_name = master_files.backup;
inline constexpr std::string_view free_base = free_files.base, free_list_name = free_files.list,
                                  free_temp_name = free_files.temp, free_backup_name = free_files.backup;

inline constexpr std::string_view lock_file_name = "DSKLOCK.$$$";

// Every file of the catalogue: an output of DSKLIST must reach none of them.
inline constexpr std::array<std::string_view, 9> catalogue_family = {
    master_list_name, master_temp_name, master_backup_name, master_files.new_backup, free_list_name,
    free_temp_name,   free_backup_name, free_files.new_backup,  lock_file_name};

}  // namespace dsk
