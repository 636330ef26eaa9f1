// Feeds any text to the disk number parser: it must give three digits or
// nothing, and a label of at most 9 characters without blanks or dots.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "disk_identity.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The part-number message goes to standard output; keep the log quiet.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    dsk::scan_session session;
    session.disk_label = "BEFORE";
    auto number = dsk::parse_disk_id(session, text);
    if (number) {
        if (number->size() != 3) std::abort();
        for (char c : *number)
            if (c < '0' || c > '9') std::abort();
    }
    if (session.disk_label.size() > 9) std::abort();
    for (char c : session.disk_label)
        if (c == ' ' || c == '.' || c == '\t' || c == '\n' || c == '\r' || (c >= 'a' && c <= 'z')) std::abort();
    return 0;
}
