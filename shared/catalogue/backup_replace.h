// Puts a rewritten list in place of the old one, keeping the old content
// under the extension BAK.
#pragma once

#include <string_view>

#include "catalogue/line_reader.h"
#include "catalogue/list_writer.h"

namespace dsk {

// Closes the old list and the temporary file (base + "$$$"), then gives the
// old content the backup name (base + "BAK") and the new content the list's
// name (base + extension).  Every failure is reported on the error stream and
// the program goes on.  The new content is on stable storage before it takes
// the list's name, and at no moment is the list's name without a complete
// list: if the temporary file cannot be closed, or the backup cannot be
// made, the list keeps its previous content and the temporary file stays.
void replace_with_backup(line_reader& old_list, list_writer& temp_file,
                         std::string_view base, std::string_view extension);

}  // namespace dsk
