// A list being rewritten: the old list open for reading and its temporary
// file open for writing, lines copied straight from one to the other.  The
// new content is put in place by commit_lists (catalogue_commit.h),
// together with the other list's where a change touches both.
#pragma once

#include <optional>
#include <string_view>

#include "catalogue/backup_replace.h"
#include "catalogue/catalogue_lines.h"
#include "catalogue/list_names.h"
#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"
#include "platform/rewrite_calls.h"

namespace dsk {

class list_rewrite {
public:
    // Opens the list (base + "DSK") for reading.  The caller looks at
    // opened() and decides what a failure means; nothing has changed then.
    explicit list_rewrite(std::string_view base);
    list_rewrite(const list_rewrite&) = delete;
    list_rewrite& operator=(const list_rewrite&) = delete;

    bool opened() const { return opened_; }
    // Creates the temporary file (an earlier one is emptied), beside the
    // file that the list's name leads to; false when it cannot be made.
    bool create();
    bool created() const { return out_.has_value(); }

    line_reader& old_list() { return in_; }
    // After create() only.
    list_writer& new_list() { return *out_; }

    std::string_view base() const { return base_; }
    const list_place& place() const { return place_; }

private:
    rewrite_calls calls_;  // first in, last out: every call of the rewrite
    std::string base_;
    list_place place_;
    bool opened_ = false;
    line_reader in_;
    std::optional<list_writer> out_;
};

// Whether the list (base + "DSK") can be opened for reading now; a program
// asks before it takes the lock, so that a directory without its lists is
// left as it is.
bool list_can_be_opened(std::string_view base);

}  // namespace dsk
