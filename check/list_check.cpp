#include "list_check.h"

#include <bit>
#include <cstring>

#include "catalogue/catalogue_lines.h"
#include "usual_lines.h"

namespace dsk {

namespace {

static_assert(std::endian::native == std::endian::little, "lines are compared eight bytes a word");

constexpr char ctrl_z = 26;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// compare_lines for two lines in their list's format: the first 24 bytes
// of a master line, and the first 8 of a free line, are there to compare
// eight at a time, which settles the order of most neighbours.
int compare_readable(std::string_view a, std::string_view b, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + 8 * i, 8);
        std::memcpy(&y, b.data() + 8 * i, 8);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    }
    return compare_whole_lines(a, b);
}

int disk_at(std::string_view line, std::size_t offset) {
    return (line[offset] - '0') * 100 + (line[offset + 1] - '0') * 10 + (line[offset + 2] - '0');
}

}  // namespace

std::span<const checked_line> list_check::take(std::string_view line) {
    findings_.clear();
    ++line_;
    std::string_view text = line;
    bool mark = false;
    if (line_ == 1 && text.starts_with(byte_order_mark)) {
        findings_.push_back({finding_kind::byte_order_mark, line_});
        text.remove_prefix(byte_order_mark.size());
        mark = true;
    }
    // The usual line: in its format, so without a Ctrl-Z (a control
    // character is in no field).
    line_fault fault = format_fault(text);
    if (fault == line_fault::none) {
        if (ctrl_z_line_ != 0) past_ctrl_z();
        piece_ = {place(text), text};
        return {&piece_, 1};
    }
    if (text.find(ctrl_z) != std::string_view::npos) return take_pieces(text);
    if (text.empty() && (mark || ctrl_z_line_ != 0)) return {};
    if (ctrl_z_line_ != 0) past_ctrl_z();
    findings_.push_back({finding_kind::not_in_format, line_, fault});
    piece_ = {line_verdict::unreadable, text};
    return {&piece_, 1};
}

// The programs read a list up to its first Ctrl-Z.  Ctrl-Zs with nothing
// but line ends after them are the old end-of-file mark; a line after one
// is a line that no program sees.
void list_check::past_ctrl_z() {
    if (ctrl_z_reported_) return;
    ctrl_z_reported_ = true;
    findings_.push_back({finding_kind::ctrl_z, ctrl_z_line_});
}

std::span<const checked_line> list_check::take_pieces(std::string_view text) {
    pieces_.clear();
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t z = text.find(ctrl_z, at);
        if (z == std::string_view::npos) z = text.size();
        std::string_view piece = text.substr(at, z - at);
        if (!piece.empty()) {
            if (ctrl_z_line_ != 0) past_ctrl_z();
            line_fault fault = format_fault(piece);
            if (fault == line_fault::none) {
                pieces_.push_back({place(piece), piece});
            } else {
                findings_.push_back({finding_kind::not_in_format, line_, fault});
                pieces_.push_back({line_verdict::unreadable, piece});
            }
        }
        if (z < text.size() && ctrl_z_line_ == 0) ctrl_z_line_ = line_;
        at = z + 1;
    }
    return pieces_;
}

line_fault list_check::format_fault(std::string_view text) const {
    return kind_ == list_kind::master ? master_line_fault(text) : free_line_fault(text);
}

// Where a line in its list's format stands: in order, or not, or a repeat.
line_verdict list_check::place(std::string_view text) {
    const bool master = kind_ == list_kind::master;
    const line_fault fault = line_fault::none;
    const std::size_t offset = master ? master_number_offset : free_number_offset;
    const auto disk = static_cast<std::size_t>(disk_at(text, offset));
    if (!master && first_line_[disk] != 0) {
        findings_.push_back({finding_kind::repeated, line_, fault, first_line_[disk], text.substr(offset, 3)});
        return line_verdict::repeated;
    }
    // Each line is compared with the readable line before it.
    line_verdict verdict = line_verdict::in_order;
    if (previous_line_ != 0) {
        int order = master ? compare_readable(previous_, text, 3) : compare_free_space(previous_, text);
        if (master && order == 0) {
            findings_.push_back({finding_kind::repeated, line_, fault, previous_line_});
            return line_verdict::repeated;
        }
        if (order > 0) {
            findings_.push_back({finding_kind::out_of_order, line_, fault, previous_line_});
            verdict = line_verdict::out_of_order;
        }
    }
    if (first_line_[disk] == 0) first_line_[disk] = line_;
    previous_.assign(text);
    previous_line_ = line_;
    return verdict;
}

std::size_t list_check::take_usual_lines(std::string_view block) {
    if (kind_ != list_kind::master || previous_line_ == 0 || (ctrl_z_line_ != 0 && !ctrl_z_reported_)) return 0;
    const char* b = block.data();
    const char* end = b + block.size();
    // The line before stays where it stands, in the block or in previous_,
    // and is copied once, when the walk ends.
    std::string_view before = previous_;
    std::size_t at = 0;
    std::uint64_t line = line_;
    while (end - (b + at) >= 24) {
        // The first 24 bytes against those of the line before: where they
        // first differ, the order.  A line that begins with the same name
        // field has a name in the format.
        const char* p = b + at;
        std::size_t differ = usual::first_difference(before.data(), p);
        if (differ < 24 && static_cast<unsigned char>(p[differ]) < static_cast<unsigned char>(before[differ])) break;
        std::size_t length = usual::master_line_length(p, end, differ >= 12);
        if (length == 0) break;
        std::string_view text(p, length);
        // Out of order or a repeat: take() says which.
        if (differ == 24 && compare_whole_lines(before, text) >= 0) break;
        const auto disk = static_cast<std::size_t>(disk_at(text, master_number_offset));
        ++line;
        if (first_line_[disk] == 0) first_line_[disk] = line;
        before = text;
        at += length + (b[at + length] == '\r' ? 2 : 1);
    }
    if (at == 0) return 0;
    findings_.clear();
    line_ = line;
    previous_.assign(before);
    previous_line_ = line;
    return at;
}

}  // namespace dsk
