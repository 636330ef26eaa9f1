#include "catalogue/catalogue_commit.h"

#include <cinttypes>
#include <cstdio>

#include "catalogue/backup_replace.h"
#include "catalogue/list_names.h"
#include "platform/console.h"
#include "platform/file_layer.h"

namespace dsk {

namespace {

constexpr std::string_view record_start = "commit 1\n";
constexpr std::string_view record_end = "end ";

std::string hex(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, v);
    return text;
}

std::uint64_t checksum_of_text(std::string_view text) {
    content_checksum sum;
    sum.add(text.data(), text.size());
    return sum.value();
}

// A number of at most 20 decimal digits that fits 64 bits.
std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (v > (UINT64_MAX - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

std::optional<std::uint64_t> hexadecimal(std::string_view text) {
    if (text.size() != 16) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<std::uint64_t>(d);
    }
    return v;
}

bool is_list_base(std::string_view base) { return base == free_files.base || base == master_files.base; }

std::string list_name(std::string_view base) { return std::string(base) + std::string(list_extension); }

// "DSKFREE.DSK and DSKMAST.DSK", as the record names them.
std::string names_of(const commit_record& record) {
    std::string names;
    for (std::size_t i = 0; i < record.lists.size(); ++i) {
        if (i > 0) names += i + 1 == record.lists.size() ? " and " : ", ";
        names += list_name(record.lists[i].base);
    }
    return names;
}

// Says of every list but `except` that it kept its old content.
void left_as_they_were(const std::vector<list_rewrite*>& lists, std::size_t except) {
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (i != except) notice(list_name(lists[i]->base()) + " left as it was.");
}

}  // namespace

std::string format_commit_record(const commit_record& record) {
    std::string text(record_start);
    for (const auto& list : record.lists)
        text += list.base + " " + std::to_string(list.content.length) + " " + hex(list.content.value) + "\n";
    text += std::string(record_end) + hex(checksum_of_text(text)) + "\n";
    return text;
}

std::optional<commit_record> parse_commit_record(std::string_view text) {
    if (!text.starts_with(record_start)) return std::nullopt;
    commit_record record;
    std::size_t at = record_start.size();
    for (;;) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = text.substr(at, end - at);
        if (line.starts_with(record_end)) {
            auto sum = hexadecimal(line.substr(record_end.size()));
            if (!sum || *sum != checksum_of_text(text.substr(0, at)) || end + 1 != text.size()) return std::nullopt;
            break;
        }
        std::size_t space1 = line.find(' '), space2 = line.rfind(' ');
        if (space1 == std::string_view::npos || space1 == space2) return std::nullopt;
        std::string_view base = line.substr(0, space1);
        auto length = decimal(line.substr(space1 + 1, space2 - space1 - 1));
        auto value = hexadecimal(line.substr(space2 + 1));
        if (!is_list_base(base) || !length || !value) return std::nullopt;
        for (const auto& known : record.lists)
            if (known.base == base) return std::nullopt;
        record.lists.push_back({std::string(base), {*length, *value}});
        at = end + 1;
    }
    if (record.lists.empty()) return std::nullopt;
    return record;
}

bool commit_lists(catalogue_lock& lock, std::initializer_list<list_rewrite*> given) {
    using namespace replacement;
    rewrite_calls calls;
    const std::vector<list_rewrite*> lists(given);
    constexpr std::size_t none = static_cast<std::size_t>(-1);

    // 1. Everything on stable storage; nothing has changed yet.
    std::size_t failed = none;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        list_rewrite& list = *lists[i];
        if (failed != none) {
            list.old_list().close();
            list.new_list().close(false);
            continue;
        }
        if (!close_files(list.old_list(), list.new_list(), list.base())) failed = i;
    }
    if (failed != none) {
        left_as_they_were(lists, failed);
        return false;
    }

    // 2. The backups, each made under its new name first, and only when
    // every one is made does each take its backup's name: a failure leaves
    // every list and every backup as it was.  A read-only list or backup is
    // never replaced.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const list_place& place = lists[i]->place();
        if (may_replace(place, lists[i]->base(), list_extension) &&
            make_backup(place, lists[i]->base(), list_extension))
            continue;
        for (std::size_t made = 0; made < i; ++made) drop_new_backup(lists[made]->place());
        left_as_they_were(lists, i);
        return false;
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (keep_backup(lists[i]->place(), lists[i]->base(), list_extension)) continue;
        for (std::size_t rest = i + 1; rest < lists.size(); ++rest) drop_new_backup(lists[rest]->place());
        left_as_they_were(lists, i);
        return false;
    }

    // 3. From the record on, the commit stands.
    commit_record record;
    for (list_rewrite* list : lists) {
        const content_checksum& sum = list->new_list().checksum();
        record.lists.push_back({std::string(list->base()), {sum.length(), sum.value()}});
    }
    if (!lock.write_record(format_commit_record(record))) {
        // A record that reached the file all the same (its forcing to
        // storage failed) must not have the next writer make the change
        // that this one reports as not made.
        lock.clear_record(true);
        report("ERROR writing " + std::string(lock_file_name));
        left_as_they_were(lists, none);
        return false;
    }

    // 4. The new content takes the lists' names.
    bool done = true, keep_record = false;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const list_place& place = lists[i]->place();
        if (i == 0) {
            if (install(place, lists[i]->base(), list_extension)) continue;
            // Nothing has changed: the commit is called off.
            lock.clear_record(true);
            left_as_they_were(lists, 0);
            return false;
        }
        // Part of the commit is in place, so the rest is put in place now,
        // with a second try where the temporary file still holds what the
        // record says (as the next program to take the lock would do).
        if (rename_file(place.temp, place.list, true)) continue;
        if (checksum_of_file(place.temp) == record.lists[i].content && rename_file(place.temp, place.list, true))
            continue;
        // Else the next program to take the lock finishes it.
        report_not_installed(lists[i]->base(), list_extension);
        done = false;
        keep_record = true;
    }
    std::vector<std::string> synced;
    for (list_rewrite* list : lists) {
        const std::string& directory = list->place().directory;
        bool seen = false;
        for (const std::string& s : synced) seen = seen || s == directory;
        if (seen) continue;
        synced.push_back(directory);
        if (sync_directory(directory)) continue;
        for (list_rewrite* in_it : lists)
            if (in_it->place().directory == directory) report_not_installed(in_it->base(), list_extension);
        done = false;
        keep_record = true;
    }

    // 5. A record left after this only says what the lists now hold.
    if (!keep_record) lock.clear_record(false);
    return done;
}

bool finish_unfinished_commit(catalogue_lock& lock) {
    auto text = lock.read_record();
    if (!text) return true;
    rewrite_calls calls;
    auto record = parse_commit_record(*text);
    if (!record) {
        // Cut short while it was written: no list had changed.
        lock.clear_record(true);
        notice("Dropped a change of the catalogue that was cut short: its record in " +
               std::string(lock_file_name) + " is not whole.");
        return true;
    }

    // Each list holds its new content already, or its temporary file does.
    std::vector<list_place> to_install;
    std::vector<std::string> bases;
    bool matches = true;
    for (const auto& list : record->lists) {
        list_place place = place_of_list(list.base, list_extension);
        if (checksum_of_file(place.list) == list.content) continue;
        if (checksum_of_file(place.temp) == list.content) {
            to_install.push_back(place);
            bases.push_back(list.base);
            continue;
        }
        matches = false;
    }
    if (!matches) {
        lock.clear_record(true);
        notice("Dropped a change of " + names_of(*record) +
               " that was cut short: its temporary files do not match its record.");
        return true;
    }
    std::vector<std::string> synced;
    for (std::size_t i = 0; i < to_install.size(); ++i) {
        if (!replacement::install(to_install[i], bases[i], list_extension)) return false;
    }
    for (const list_place& place : to_install) {
        bool seen = false;
        for (const std::string& s : synced) seen = seen || s == place.directory;
        if (seen) continue;
        synced.push_back(place.directory);
        if (!sync_directory(place.directory)) {
            for (std::size_t i = 0; i < to_install.size(); ++i)
                if (to_install[i].directory == place.directory)
                    replacement::report_not_installed(bases[i], list_extension);
            return false;
        }
    }
    lock.clear_record(false);
    notice("Finished a change of " + names_of(*record) + " that was cut short.");
    return true;
}

}  // namespace dsk
