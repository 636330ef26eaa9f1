// A list being rewritten: the old list open for reading and its temporary
// file open for writing, lines copied straight from one to the other, and
// at the end the new list put in place with a backup.
#pragma once

#include <string_view>

#include "catalogue/backup_replace.h"
#include "catalogue/catalogue_lines.h"
#include "catalogue/list_names.h"
#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"

namespace dsk {

class list_rewrite {
public:
    // Opens the list and creates its temporary file (an earlier one is
    // emptied); when either fails the program ends through `fatal` with the
    // given message, and nothing has changed.
    list_rewrite(std::string_view list_name, std::string_view temp_name,
                 std::string_view cannot_open, std::string_view cannot_create);
    list_rewrite(const list_rewrite&) = delete;
    list_rewrite& operator=(const list_rewrite&) = delete;

    line_reader& old_list() { return in_; }
    list_writer& new_list() { return out_; }

    // Closes both and gives the new list the list's name, the old one the
    // backup name ("DSKMAST." or "DSKFREE." with "DSK").
    void replace(std::string_view base) { replace_with_backup(in_, out_, base, list_extension); }

private:
    line_reader in_;
    list_writer out_;
};

}  // namespace dsk
