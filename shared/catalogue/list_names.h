// The names of the catalogue's files in the current directory: the two
// lists, the temporary file each is rewritten into, the backup of its
// previous content, and the lock that lets one program at a time rewrite.
#pragma once

#include <array>
#include <string_view>

namespace dsk {

inline constexpr std::string_view list_extension = "DSK";
inline constexpr std::string_view temp_extension = "$$$";
inline constexpr std::string_view backup_extension = "BAK";

inline constexpr std::string_view master_base = "DSKMAST.";
inline constexpr std::string_view master_list_name = "DSKMAST.DSK";
inline constexpr std::string_view master_temp_name = "DSKMAST.$$$";
inline constexpr std::string_view master_backup_name = "DSKMAST.BAK";

inline constexpr std::string_view free_base = "DSKFREE.";
inline constexpr std::string_view free_list_name = "DSKFREE.DSK";
inline constexpr std::string_view free_temp_name = "DSKFREE.$$$";
inline constexpr std::string_view free_backup_name = "DSKFREE.BAK";

inline constexpr std::string_view lock_file_name = "DSKLOCK.$$$";

// Every file of the catalogue: an output of DSKLIST must reach none of them.
inline constexpr std::array<std::string_view, 7> catalogue_family = {
    master_list_name, master_temp_name, master_backup_name, free_list_name,
    free_temp_name,   free_backup_name, lock_file_name};

}  // namespace dsk
