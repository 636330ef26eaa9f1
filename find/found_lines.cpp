#include "found_lines.h"

namespace dsk {

namespace {

constexpr std::size_t label_width = 9;
constexpr std::size_t path_at = 25;

std::string_view trimmed(std::string_view field) {
    std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    std::size_t last = field.find_last_not_of(' ');
    return field.substr(first, last - first + 1);
}

}  // namespace

found_writer::found_writer(list_writer& out, found_format format) : out_(out), format_(format) {
    if (format_ == found_format::csv) out_.write_line("name,size,disk,label,directory");
}

void found_writer::add_csv_field(std::string_view field, bool last) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        shown_.append(field);
    } else {
        shown_ += '"';
        for (char c : field) {
            if (c == '"') shown_ += '"';
            shown_ += c;
        }
        shown_ += '"';
    }
    if (!last) shown_ += ',';
}

bool found_writer::write(std::string_view line, std::string_view label) {
    std::string_view path = line.size() > path_at ? line.substr(path_at) : std::string_view();
    shown_.clear();
    if (format_ == found_format::text) {
        // Name, size and disk number as the line has them, then the label
        // in a column of its own, then the directory.
        shown_.append(line.substr(0, 24)).append(" ").append(label);
        if (label.size() < label_width) shown_.append(label_width - label.size(), ' ');
        shown_.append(" A:\\").append(path);
    } else {
        add_csv_field(trimmed(line.substr(0, 12)), false);
        add_csv_field(trimmed(line.substr(13, 7)), false);
        add_csv_field(line.substr(21, 3), false);
        add_csv_field(label, false);
        std::string directory = "A:\\";
        directory.append(path);
        add_csv_field(directory, true);
    }
    return out_.write_line(shown_);
}

}  // namespace dsk
