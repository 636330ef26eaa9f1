// Puts a rewritten list in place of the old one, keeping the old content
// under the extension BAK.
#pragma once

#include <string>
#include <string_view>

#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"

namespace dsk {

// Where the files of a list are.  A list whose name in the current
// directory is a symbolic link is the file the link leads to, and its
// temporary and backup files stand beside that file, so that the
// replacement updates the file the link names and leaves the link alone.
struct list_place {
    std::string list;        // the list's file
    std::string temp;        // base + "$$$" in its directory
    std::string backup;      // base + "BAK" in its directory
    std::string new_backup;  // base + "BA$": the backup while it is made
    std::string directory;   // "" for the current directory
};
list_place place_of_list(std::string_view base, std::string_view extension);

// Closes the old list and the temporary file (base + "$$$"), then gives the
// old content the backup name (base + "BAK") and the new content the list's
// name (base + extension).  Every failure is reported on the error stream and
// the program goes on.  The new content is on stable storage before it takes
// the list's name, and at no moment is the list's name without a complete
// list: if the temporary file cannot be closed, or the backup cannot be
// made, the list keeps its previous content and the temporary file stays.
// False when the list kept its previous content (or its new content could
// not be made sure of), true when the new content is in place, whatever
// became of closing the old list.
// (Both lists of a disk are replaced together by commit_lists,
// catalogue_commit.h, which takes the same steps below for each.)
bool replace_with_backup(line_reader& old_list, list_writer& temp_file,
                         std::string_view base, std::string_view extension);
bool replace_with_backup(line_reader& old_list, list_writer& temp_file,
                         std::string_view base, std::string_view extension, const list_place& place);

// The steps of a replacement.  Each reports its failure on the error
// stream, with the messages above, and gives false.
namespace replacement {

// Closes the old list ("ERROR closing old DSKMAST.DSK", after which the
// replacement goes on: a file that was only read has lost nothing) and
// then the temporary file, forced onto stable storage ("ERROR closing
// DSKMAST.$$$": the temporary file must not become the list).  False when
// the second failed.
bool close_files(line_reader& old_list, list_writer& temp_file, std::string_view base);

// Whether the temporary file may take the list's name: not over a
// read-only list ("ERROR renaming DSKMAST.$$$ to .DSK" when it may not).
bool may_replace(const list_place& place, std::string_view base, std::string_view extension);

// The backup in two steps.  make_backup gives the list's old content a new
// name beside it (base + "BA$"), leaving the list and the backup before
// as they are; keep_backup then renames that over the backup in one step.
// On failure of either the new content cannot take the list's name, both
// messages are written, and the backup before stays; drop_new_backup takes
// away what make_backup made.
bool make_backup(const list_place& place, std::string_view base, std::string_view extension);
bool keep_backup(const list_place& place, std::string_view base, std::string_view extension);
void drop_new_backup(const list_place& place);

// The temporary file renamed over the list, in one step.
bool install(const list_place& place, std::string_view base, std::string_view extension);

// "ERROR renaming DSKMAST.$$$ to .DSK": the new content did not take the
// list's name, or did not reach stable storage.
void report_not_installed(std::string_view base, std::string_view extension);

// Writes a message of the replacement on the error stream.
void report(const std::string& message);

}  // namespace replacement

}  // namespace dsk
