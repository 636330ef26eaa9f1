#include "drives/dos_names.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/text.h"

namespace dsk {

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool is_forbidden(unsigned char c) {
    return c == ' ' || is_control(c) || std::string_view("\"*+,/:;<=>?[\\]|").find(static_cast<char>(c)) !=
                                            std::string_view::npos;
}

// A part of an alias: blanks dropped, forbidden characters made "_", upper
// case.  Dots are dropped too (the base keeps none, the extension has none).
std::string alias_part(std::string_view part) {
    std::string out;
    for (char ch : part) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '.') continue;
        out += is_forbidden(c) ? '_' : upper_char(ch);
    }
    return out;
}

// The first bytes of a part, at most `limit` of them, cut before a
// character that does not fit whole: the bytes of a UTF-8 character stay
// together or go together.
std::string cut_whole(std::string_view part, std::size_t limit) {
    if (part.size() <= limit) return std::string(part);
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;
    return std::string(part.substr(0, cut));
}

struct alias_stem {
    std::string base;  // whole, before it is cut to make room for ~N
    std::string ext;   // already cut to 3
};

alias_stem stem_of(std::string_view name) {
    std::size_t first = name.find_first_not_of('.');
    name = first == std::string_view::npos ? std::string_view() : name.substr(first);
    std::size_t dot = name.rfind('.');
    alias_stem stem;
    if (dot == std::string_view::npos) {
        stem.base = alias_part(name);
    } else {
        stem.base = alias_part(name.substr(0, dot));
        stem.ext = cut_whole(alias_part(name.substr(dot + 1)), 3);
    }
    return stem;
}

std::string make_alias(const alias_stem& stem, unsigned n) {
    std::string tail(1, '~');
    tail.append(std::to_string(n));
    std::string alias = cut_whole(stem.base, tail.size() < 8 ? 8 - tail.size() : 0);
    alias.append(tail);
    if (!stem.ext.empty()) alias.append(1, '.').append(stem.ext);
    return alias;
}

}  // namespace

bool is_valid_dos_name(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    for (std::string_view part : {base, ext})
        for (char c : part)
            if (c == '.' || is_forbidden(static_cast<unsigned char>(c))) return false;
    return true;
}

std::vector<std::string> assign_dos_names(const std::vector<std::string>& names) {
    std::vector<std::string> out(names.size());
    std::unordered_set<std::string> taken;  // upper case
    std::vector<std::size_t> need_alias;

    // Valid names first, so that no alias takes a name that a file already
    // has; of names equal but for case the first in byte order keeps it.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (is_valid_dos_name(names[i]) && taken.insert(to_upper(names[i])).second)
            out[i] = names[i];
        else
            need_alias.push_back(i);
    }

    // Which numbers are known to be taken: for the names that share the
    // part of an alias before "~N" (which gets shorter as N gets longer),
    // every N below the one noted here.  The set of taken names only grows,
    // so they stay taken, and each alias is still the smallest free one.
    std::unordered_map<std::string, unsigned> known_taken;
    for (std::size_t i : need_alias) {
        alias_stem stem = stem_of(names[i]);
        unsigned n = 1;
        for (unsigned digits = 1, first = 1;; ++digits, first *= 10) {
            const std::size_t kept = digits < 7 ? 7 - digits : 0;
            std::string key = cut_whole(stem.base, kept);
            key.append(1, '.').append(stem.ext).append(1, '0' + digits);
            unsigned& next = known_taken.try_emplace(key, first).first->second;
            n = std::max(next, first);
            const unsigned limit = first * 10;
            while (n < limit && !taken.insert(make_alias(stem, n)).second) ++n;
            next = n + 1;
            if (n < limit || digits == 9) break;
        }
        out[i] = make_alias(stem, n);
    }
    return out;
}

}  // namespace dsk
