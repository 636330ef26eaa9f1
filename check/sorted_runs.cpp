#include "sorted_runs.h"

#include <algorithm>
#include <optional>

#include "catalogue/catalogue_lines.h"

namespace dsk {

bool sorted_runs::add(std::string_view line) {
    if (!places_.empty() && text_.size() + line.size() + (places_.size() + 1) * sizeof(place) > run_bytes_ &&
        !spill_gathered())
        return false;
    if (text_.capacity() == 0) text_.reserve(run_bytes_);
    places_.push_back({text_.size(), line.size()});
    text_.append(line);
    return true;
}

void sorted_runs::add_sorted(file_handle file, std::uint64_t length) {
    // Given before any line is gathered: no run stands yet.
    runs_.push_back({std::move(file), length, 0});
}

void sorted_runs::sort_gathered() {
    const char* base = text_.data();
    std::sort(places_.begin(), places_.end(), [base](const place& a, const place& b) {
        return compare_lines(std::string_view(base + a.at, a.size), std::string_view(base + b.at, b.size)) < 0;
    });
}

bool sorted_runs::spill_gathered() {
    sort_gathered();
    spill_file out;
    if (!out.create()) return false;
    for (const place& p : places_)
        if (!out.write(std::string_view(text_).substr(p.at, p.size)) || !out.write("\n")) return false;
    if (!out.flush()) return false;
    const std::uint64_t length = out.size();
    runs_.push_back({std::move(out.handle()), length, 0});
    ++spilled_;
    text_.clear();
    places_.clear();
    // The runs of the lowest level stand last.
    for (;;) {
        const int level = runs_.back().level;
        std::size_t same = 0;
        while (same < runs_.size() && runs_[runs_.size() - 1 - same].level == level) ++same;
        if (same < merge_width) return true;
        if (!merge_lowest(merge_width)) return false;
    }
}

// Merges the last `count` runs (those of the lowest levels) into one run a
// level above the highest of them, which takes their place.
bool sorted_runs::merge_lowest(std::size_t count) {
    spill_file out;
    if (!out.create()) return false;
    std::vector<run*> inputs;
    int level = 0;
    for (std::size_t i = runs_.size() - count; i < runs_.size(); ++i) {
        inputs.push_back(&runs_[i]);
        level = std::max(level, runs_[i].level + 1);
    }
    bool ok = merge_into(inputs, false, [&out](std::string_view line) { return out.write(line) && out.write("\n"); });
    if (!ok || !out.flush()) return false;
    const std::uint64_t length = out.size();
    runs_.resize(runs_.size() - count);
    runs_.push_back({std::move(out.handle()), length, level});
    ++spilled_;
    return true;
}

bool sorted_runs::merge(const std::function<bool(std::string_view)>& each) {
    // The gathered lines stay in memory for the last merge, which reads at
    // most merge_width runs besides.
    sort_gathered();
    while (runs_.size() > merge_width)
        if (!merge_lowest(std::min(merge_width, runs_.size() - merge_width + 1))) return false;
    std::vector<run*> inputs;
    for (run& r : runs_) inputs.push_back(&r);
    bool ok = merge_into(inputs, true, each);
    runs_.clear();
    text_.clear();
    places_.clear();
    return ok;
}

bool sorted_runs::merge_into(std::vector<run*> inputs, bool with_gathered,
                             const std::function<bool(std::string_view)>& each) {
    // The head of each source: a run read back, or the gathered lines.
    struct source {
        std::unique_ptr<spilled_lines> lines;  // none: the gathered lines
        std::size_t next = 0;                  // the gathered lines: the next place
        std::optional<std::string_view> head;
    };
    std::vector<source> sources;
    for (run* r : inputs) sources.push_back({std::make_unique<spilled_lines>(r->file, r->length), 0, {}});
    if (with_gathered && !places_.empty()) sources.push_back({nullptr, 0, {}});
    auto advance = [this](source& s) {
        if (s.lines) {
            s.head = s.lines->next();
            return !s.lines->failed();
        }
        if (s.next < places_.size()) {
            const place& p = places_[s.next++];
            s.head = std::string_view(text_).substr(p.at, p.size);
        } else {
            s.head.reset();
        }
        return true;
    };
    for (source& s : sources)
        if (!advance(s)) return false;
    for (;;) {
        source* least = nullptr;
        for (source& s : sources)
            if (s.head && (!least || compare_lines(*s.head, *least->head) < 0)) least = &s;
        if (!least) return true;
        if (!each(*least->head) || !advance(*least)) return false;
    }
}

}  // namespace dsk
