// The small catalogue that the tests of DSKCHECK damage: disks 001
// (labelled WORK) and 002, both lists sound and in order.
#pragma once

#include <string>
#include <vector>

namespace dsktest::sound {

inline const std::string m1 = "AUTOEXEC.bat     128 001/";
inline const std::string m2 = "COMMAND.com    25307 001/";
inline const std::string m3 = "COMMAND.com    25307 002/dos";
inline const std::string m4 = "README            64 002/util\\asm";
inline const std::string f1 = "  100K 002 ";
inline const std::string f2 = "  200K 001 WORK";

// A list of the lines, each with the line end.
inline std::string list(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string out;
    for (const auto& l : lines) out += l + end;
    return out;
}

}  // namespace dsktest::sound
