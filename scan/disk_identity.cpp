#include "disk_identity.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/interrupts.h"
#include "drives/disk_services.h"
#include "platform/text.h"

namespace dsk {

namespace {

constexpr std::size_t label_limit = 9;

bool ends_label_word(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '.'; }

// The first line of a file, as the old text reading took it: at most 149
// bytes from the file, carriage returns dropped, the line feed kept; the line
// ends at a line feed, at the end of the file or at a Ctrl-Z.
std::string first_line(drive_file& file) {
    std::string line;
    char buf[reply_limit];
    std::size_t taken = 0;
    while (taken < reply_limit) {
        long got = file.read(buf, reply_limit - taken);
        if (got <= 0) break;
        for (long i = 0; i < got; ++i) {
            char c = buf[i];
            ++taken;
            if (c == 26) return line;
            if (c == '\r') continue;
            line += c;
            if (c == '\n') return line;
        }
    }
    return line;
}

}  // namespace

std::string read_reply_or_end(scan_session& session) {
    if (session.replies_ended) {
        if (!wait_for_input()) session.replies_ended();
        auto reply = read_reply();
        if (!reply || interrupted()) session.replies_ended();
        if (reply) return *reply;
    }
    auto reply = read_reply();
    if (!reply) std::exit(session.run_failed ? 1 : 0);
    return *reply;
}

std::optional<std::string> parse_disk_id(scan_session& session, std::string_view text) {
    std::size_t digits = 0, dashes = 0;
    for (char c : text) {
        if (is_digit(c)) ++digits;
        if (c == '-') ++dashes;
    }
    if (digits > 6 && dashes > 1) {
        if (!session.identify_quietly) {
            say(text);
            say("  Looks like Heath P/N instead of disk No.\n");
        }
        return std::nullopt;
    }

    // Walk from the end: digits fill "000" from the right; before the first
    // digit anything is passed over, after it only dots.
    std::string number = "000";
    int placed = 0;
    long stop = -1;  // the last character of the label word; -1: before the text
    for (long i = static_cast<long>(text.size()) - 1; i >= 0; --i) {
        char c = text[static_cast<std::size_t>(i)];
        if (is_digit(c)) {
            number[static_cast<std::size_t>(2 - placed)] = c;
            if (++placed == 3) {
                stop = i - 1;
                break;
            }
        } else if (placed > 0 && c != '.') {
            stop = i;
            break;
        }
    }

    std::string& label = session.disk_label;
    label.clear();
    for (long i = 0; i <= stop && !ends_label_word(text[static_cast<std::size_t>(i)]); ++i)
        if (label.size() < label_limit) label += upper_char(text[static_cast<std::size_t>(i)]);

    if (placed == 0) return std::nullopt;
    return number;
}

std::optional<std::string> read_volume_label(scan_session& session, char drive) {
    auto label = session.drives.volume_label(drive);
    if (!label) {
        if (!session.identify_quietly && !session.drives.disk_read_failed(drive))
            notice("No DOS-2 Volume Label found");
        return std::nullopt;
    }
    std::string text = label->substr(0, label->find('\0'));
    if (!session.identify_quietly) {
        say("\tDOS-2 Volume Label = ");
        say(text);
        say("\n");
    }
    return parse_disk_id(session, text);
}

std::optional<std::string> read_ident_file(scan_session& session, char drive) {
    std::string path = std::string(1, drive) + ":\\IDENT.SYS";
    auto file = session.drives.open_drive_file(path);
    if (!file) {
        if (!session.identify_quietly && !session.drives.disk_read_failed(drive))
            notice("  No DOS-1 label (IDENT.SYS) found.");
        return std::nullopt;
    }
    std::string line = first_line(*file);
    file.reset();
    if (session.drives.disk_read_failed(drive)) return std::nullopt;
    if (line.empty()) {
        if (!session.identify_quietly) notice("Dud IDENT.SYS file");
        return std::nullopt;
    }
    if (!session.identify_quietly) {
        say("\tFirst line of IDENT.SYS = ");
        say(line);
        say("\n");
    }

    // The number text: what follows the dollar sign, then what stands from
    // the third character up to the dollar sign; its first character is
    // dropped.  A line without a dollar sign at position 2 or later has none.
    if (line.back() == '\n') line.pop_back();
    std::size_t dollar = line.find('$');
    if (dollar == std::string::npos || dollar < 2) return std::nullopt;
    std::string t = line.substr(dollar + 1) + line.substr(2, dollar - 2);
    return parse_disk_id(session, t.empty() ? std::string_view() : std::string_view(t).substr(1));
}

std::string ask_disk_id(scan_session& session) {
    for (;;) {
        say("\nEnter [optional 1-word 'label'], + disk number of up to 3 digits: ");
        if (auto number = parse_disk_id(session, read_reply_or_end(session))) return *number;
    }
}

bool identify_disk(scan_session& session, char drive) {
    auto number = read_volume_label(session, drive);
    if (!number && !session.drives.disk_read_failed(drive)) number = read_ident_file(session, drive);
    if (session.drives.disk_read_failed(drive)) return false;
    if (number) {
        session.disk_number = *number;
        say("NUMBER = " + session.disk_number + " \tVERIFY with <CR>, else any key.");
        if (read_reply_or_end(session).empty()) return true;
    }
    session.disk_number = ask_disk_id(session);
    return true;
}

}  // namespace dsk
