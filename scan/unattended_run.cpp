#include "unattended_run.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "batch_updates.h"
#include "catalogue/catalogue_commit.h"
#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_lock.h"
#include "catalogue/line_reader.h"
#include "catalogue/list_names.h"
#include "disk_identity.h"
#include "drives/disk_services.h"
#include "entry_table.h"
#include "pending_disks.h"
#include "platform/console.h"
#include "platform/file_layer.h"
#include "platform/interrupts.h"
#include "platform/text.h"

namespace dsk {

namespace {

using run_clock = std::chrono::steady_clock;

// The disks held in memory stay below this; 1000 floppies of 800 files
// take about 50 MiB as lines, so such a run commits twice on its way.
constexpr std::size_t memory_budget = 24u << 20;

// The longest work between two commits: DSK_COMMIT_SECONDS, or 10 seconds.
run_clock::duration commit_interval() {
    double seconds = 10;
    if (const char* text = std::getenv("DSK_COMMIT_SECONDS")) {
        char* end = nullptr;
        double v = std::strtod(text, &end);
        if (end != text && *end == '\0' && v >= 0 && v <= 86400) seconds = v;
    }
    return std::chrono::duration_cast<run_clock::duration>(std::chrono::duration<double>(seconds));
}

std::size_t index_of(const std::string& number) {
    return static_cast<std::size_t>((number[0] - '0') * 100 + (number[1] - '0') * 10 + (number[2] - '0'));
}

std::string number_text(std::size_t i) {
    char text[8];
    std::snprintf(text, sizeof text, "%03zu", i);
    return text;
}

std::string count_of(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The run: the session it serves, and how far it has got.
struct run_state {
    explicit run_state(scan_session& s, const unattended_options& o) : session(s), drives(s.drives), options(o) {}
    scan_session& session;
    disk_drives& drives;
    unattended_options options;
    char drive = 0;
    bool changer = false;
    bool started = false;  // the lock is held and the free list read
    std::unique_ptr<catalogue_lock> lock;
    pending_disks pending;
    std::array<std::string, 1000> given;  // the disk each number went to in this run
    std::array<bool, 1000> listed{};      // the numbers the free list held when the run began
    long long catalogued = 0;             // disks committed
    long long skipped = 0;                // disks of the drive that were not catalogued
    std::optional<long long> master_entries;
    run_clock::duration interval = commit_interval();
    run_clock::duration work{};  // since the last commit, waits for a reply left out
    run_clock::time_point since = run_clock::now();
};

void pause_work(run_state& run) { run.work += run_clock::now() - run.since; }
void resume_work(run_state& run) { run.since = run_clock::now(); }
bool commit_due(const run_state& run) {
    return run.pending.bytes() >= memory_budget || run.work + (run_clock::now() - run.since) >= run.interval;
}

[[noreturn]] void finish(run_state& run);

// Both lists are there before the lock file is made; the lock is held to
// the end of the run, so that the free numbers stay free.
void start(run_state& run) {
    if (!list_can_be_opened(free_base)) fatal("Can't open DSKFREE.DSK");
    if (!list_can_be_opened(master_base)) fatal("Can't open DSKMAST.DSK");
    run.lock = std::make_unique<catalogue_lock>();
    if (run.lock->refused()) fatal("ERROR locking the catalogue.");
    if (!run.lock->catalogue_whole()) fatal("ERROR finishing the change of the catalogue that was cut short.");
    auto file = open_for_reading(free_list_name);
    if (!file) fatal("Can't open DSKFREE.DSK");
    line_reader list(std::move(*file), free_list_name);
    while (const list_line* line = list.next()) {
        std::string_view text = line->text;
        if (text.size() < free_number_offset + 3) continue;
        std::string number(text.substr(free_number_offset, 3));
        if (is_digit(number[0]) && is_digit(number[1]) && is_digit(number[2])) run.listed[index_of(number)] = true;
    }
    if (list.read_failed()) fatal("ERROR reading DSKFREE.DSK");
    run.started = true;
}

// The disks read since the last commit, into both lists as one commit (the
// free list alone when none of them has files).
void commit(run_state& run) {
    if (run.pending.empty()) return;
    clear_status();
    check_standard_output();  // the result lines have reached the user before the change is made
    list_rewrite free_list(free_base), master(master_base);
    if (!free_list.opened()) fatal("Can't open DSKFREE.DSK");
    if (!master.opened()) fatal("Can't open DSKMAST.DSK");
    update_free_list(free_list, run.pending);
    const bool with_master = run.pending.line_count() > 0;
    long long entries = with_master ? merge_master_list(master, run.pending) : 0;
    bool done = with_master ? commit_lists(*run.lock, {&free_list, &master}) : commit_lists(*run.lock, {&free_list});
    const long long disks = static_cast<long long>(run.pending.disks().size());
    run.pending.clear();
    if (!done) {
        run.session.run_failed = true;
        run.skipped += disks;
        notice("The change of the catalogue for the last " + count_of(disks, "disk", "disks") +
               " read did not complete: the run ends here.");
        finish(run);
    }
    if (with_master) run.master_entries = entries;
    run.catalogued += disks;
    run.work = {};
    resume_work(run);
}

long long master_lines_now(const run_state& run) {
    if (run.master_entries) return *run.master_entries;
    auto file = open_for_reading(master_list_name);
    if (!file) return 0;
    line_reader list(std::move(*file), master_list_name);
    long long n = 0;
    while (list.next()) ++n;
    return n;
}

[[noreturn]] void finish(run_state& run) {
    run.session.replies_ended = nullptr;
    if (run.started) {
        commit(run);
        print("%s catalogued, %lld skipped; DSKMAST.DSK now has %lld entries.\n",
              count_of(run.catalogued, "disk", "disks").c_str(),
              run.skipped + static_cast<long long>(run.drives.skipped_images()), master_lines_now(run));
    }
    check_standard_output();
    if (interrupted()) end_as_interrupted();
    std::exit(run.session.run_failed ? 1 : 0);
}

// At a prompt: its line is ended before the summary (the terminal has
// ended it where input ended there).
void end_of_replies(run_state& run) {
    if (interrupted() || !input_is_terminal()) say("\n");
    finish(run);
}

// A drive with a disk in it: the one named, or one asked for.
char choose_drive(run_state& run, std::int64_t& free_bytes) {
    if (is_letter(run.options.drive)) {
        char drive = upper_char(run.options.drive);
        free_bytes = run.drives.disk_free_bytes(drive);
        if (free_bytes != -1) return drive;
        notice(std::string("No disk in drive ") + drive + ": " + run.drives.why_no_disk(drive) + ".");
        std::exit(1);
    }
    for (;;) {
        say("Enter drive letter: ");
        std::string reply = read_reply_or_end(run.session);
        char drive = upper_char(reply.empty() ? '\0' : reply[0]);
        free_bytes = run.drives.disk_free_bytes(drive);
        if (free_bytes != -1) return drive;
        notice("Invalid drive chosen: " + run.drives.why_no_disk(drive) + ".");
    }
}

void show_progress(run_state& run) {
    if (!run.changer) return;
    changer_count c = run.drives.changer_progress(run.drive);
    long long handled = run.catalogued + static_cast<long long>(run.pending.disks().size()) + run.skipped +
                        static_cast<long long>(run.drives.skipped_images());
    long long left = static_cast<long long>(c.lines) - static_cast<long long>(c.lines_done);
    show_status("disk " + std::to_string(handled + 1) + " of " + std::to_string(handled + (left > 0 ? left : 1)));
}

enum class number_source { disk, typed, free };

// The disk's number, and its label in `disk_label`: from the disk unless
// an earlier disk of the run got it, else the lowest free one or the
// user's.  Nothing when no number is left for it.
std::optional<std::string> choose_number(run_state& run, const std::string& shown, number_source& source) {
    scan_session& session = run.session;
    session.identify_quietly = true;
    auto number = read_volume_label(session, run.drive);
    if (!number && !run.drives.disk_read_failed(run.drive)) number = read_ident_file(session, run.drive);
    session.identify_quietly = false;
    // A disk that cannot be read whole gets no number, typed or free.
    if (run.drives.disk_read_failed(run.drive)) return std::nullopt;
    if (number && !run.given[index_of(*number)].empty()) {
        notice("Disk number " + *number + " of " + shown + " was given to " + run.given[index_of(*number)] +
               " earlier in this run: taken as a disk without a number.");
        number.reset();
    }
    source = number_source::disk;
    if (number) return number;
    if (run.options.free_numbers) {
        source = number_source::free;
        session.disk_label.clear();
        for (std::size_t i = 0; i < 1000; ++i)
            if (!run.listed[i] && run.given[i].empty()) return number_text(i);
        notice("No disk number is free for " + shown + ": not catalogued.");
        return std::nullopt;
    }
    source = number_source::typed;
    notice("No disk number found on " + shown + ".");
    pause_work(run);
    for (;;) {
        std::string typed = ask_disk_id(session);
        const std::string& earlier = run.given[index_of(typed)];
        if (earlier.empty()) {
            resume_work(run);
            return typed;
        }
        notice("Disk number " + typed + " was given to " + earlier + " earlier in this run.");
    }
}

// Reads the disk in the drive and holds it for the next commit, with its
// result line.
void read_one_disk(run_state& run, std::uint64_t free_bytes) {
    const std::string image = run.drives.disk_in_changer(run.drive);
    const std::string shown = image.empty() ? std::string("the disk in drive ") + run.drive + ":" : image;
    const std::string head = std::string(1, run.drive) + ": " + (image.empty() ? "" : image + ": ");
    number_source source = number_source::disk;
    auto number = choose_number(run, shown, source);
    if (!number) {
        if (run.drives.disk_read_failed(run.drive)) {
            notice(std::string("ERROR reading disk in drive ") + run.drive + ": no update of DSKMAST.DSK.");
            say(head + "not catalogued: the disk could not be read whole\n");
        }
        run.session.run_failed = true;
        ++run.skipped;
        return;
    }
    entry_table table;
    table.reserve(818);
    if (!read_disk_tree(run.drives, run.drive, table)) {
        run.session.run_failed = true;
        ++run.skipped;
        say(head + "disk " + *number + " not catalogued: the disk could not be read whole\n");
        return;
    }
    sort_entries(table);
    const std::string& label = run.session.disk_label;
    run.pending.add(*number, label, free_bytes, table);
    run.given[index_of(*number)] = shown;

    std::string free_text = free_field(free_bytes);
    free_text.erase(0, free_text.find_first_not_of(' '));
    say(head + "disk " + *number + (label.empty() ? "" : " " + label) + ", " +
        count_of(static_cast<long long>(table.size()), "file", "files") + ", " + free_text + " free" +
        (source == number_source::free ? ", a free number" : "") + "\n");
}

}  // namespace

void catalogue_every_disk(scan_session& session, const unattended_options& options) {
    run_state run(session, options);
    read_input_unbuffered();
    catch_interrupts();
    session.replies_ended = [&run] { end_of_replies(run); };

    std::int64_t free_bytes = -1;
    run.drive = choose_drive(run, free_bytes);
    run.changer = run.drives.is_changer_drive(run.drive);
    start(run);
    resume_work(run);
    for (;;) {
        if (interrupted()) break;
        show_progress(run);
        tell_damaged_image(run.drives, run.drive);
        read_one_disk(run, static_cast<std::uint64_t>(free_bytes));
        run.drives.take_out_disk(run.drive);
        if (!run.changer || interrupted()) break;
        if (commit_due(run)) commit(run);
        free_bytes = run.drives.disk_free_bytes(run.drive);
        if (free_bytes == -1) break;
    }
    finish(run);
}

}  // namespace dsk
