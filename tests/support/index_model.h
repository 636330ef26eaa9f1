// A plain model of the index DSKLIST writes, for the tests and the fuzz
// target of its walk to hold the program's output against: each master
// line (without its line end) cut or padded with blanks to 24 bytes, a new
// index line where offsets 0-19 change, the number (21-23) added unless it
// repeats the one shown last (a trailing "*" marks the repeats), at most 14
// numbers a line.  Starts with the header's blank line, " \r\n".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dsktest {

inline std::string plain_index(const std::vector<std::string>& texts) {
    std::string out = " ", key, number;
    int shown = 0;
    bool repeated = false, started = false;
    auto end_line = [&] {
        out += std::string(repeated ? "*" : "") + "\r\n";
        repeated = false;
    };
    for (std::string t : texts) {
        t.resize(24, ' ');
        std::string k = t.substr(0, 20), n = t.substr(21, 3);
        if (!started || k != key) {
            end_line();
            out += t;
            shown = 1;
        } else if (n == number) {
            repeated = true;
        } else if (shown == 14) {
            end_line();
            out += std::string(21, ' ') + n;
            shown = 1;
        } else {
            out += (repeated ? "*" : " ") + n;
            repeated = false;
            ++shown;
        }
        started = true;
        key = k;
        number = n;
    }
    end_line();
    return out;
}

}  // namespace dsktest
