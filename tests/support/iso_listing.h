// What isoinfo reads of a CD image's primary hierarchy, the reference for
// the CD tests.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dsktest {

// What isoinfo -l reads of the primary hierarchy of the ISO image `iso`,
// as walk_drive writes it: the version and a trailing dot dropped, names
// mapped through `aliases`.
std::vector<std::string> isoinfo_view(const std::string& iso, const std::map<std::string, std::string>& aliases);

}  // namespace dsktest
