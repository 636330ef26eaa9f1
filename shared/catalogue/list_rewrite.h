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
#include "platform/system_calls.h"

namespace dsk {

class list_rewrite {
public:
    // Opens the list (base + "DSK") and, when that worked, creates its
    // temporary file (an earlier one is emptied), beside the file that the
    // list's name leads to.  The caller looks at opened() and created() and
    // decides what a failure means; nothing has changed then.
    explicit list_rewrite(std::string_view base);
    list_rewrite(const list_rewrite&) = delete;
    list_rewrite& operator=(const list_rewrite&) = delete;

    bool opened() const { return opened_; }
    bool created() const { return created_; }

    line_reader& old_list() { return in_; }
    list_writer& new_list() { return out_; }

    // Closes both and gives the new list the list's name, the old one the
    // backup name.  False when the list kept its old content (the messages
    // have been written).
    bool replace() { return replace_with_backup(in_, out_, base_, list_extension, place_); }

private:
    rewrite_calls calls_;  // first in, last out: every call of the rewrite
    std::string base_;
    list_place place_;
    bool opened_ = false, created_ = false;
    line_reader in_;
    list_writer out_;
};

}  // namespace dsk
