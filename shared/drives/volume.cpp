#include "drives/volume.h"

#include "platform/text.h"

namespace dsk {

namespace {

constexpr std::size_t remembered_directories = 20000;

bool is_subdirectory(const volume_entry& e) {
    return (e.attributes & attr_directory) && !(e.attributes & attr_volume_label) && e.name != "." &&
           e.name != "..";
}

}  // namespace

std::optional<volume::found_directory> volume::list(const std::vector<std::string>& names) {
    if (places_.size() > remembered_directories) {
        places_.clear();
        last_listing_.reset();
        forget_places();
    }
    volume_place place = root_place();
    std::string key;
    // A walk lists each directory just after its parent: its place is known
    // then, and the path need not be followed from the root again (which a
    // deep tree would make slow, with the square of the depth).
    std::string whole;
    for (const std::string& name : names) whole.append("\\").append(to_upper(name));
    if (auto known = places_.find(whole); known != places_.end()) {
        place = known->second;
        key = std::move(whole);
    }
    for (std::size_t level = key.empty() ? 0 : names.size(); level < names.size(); ++level) {
        const std::string& name = names[level];
        std::string child = key + "\\" + to_upper(name);
        auto it = places_.find(child);
        if (it == places_.end()) {
            if (!listing_of(place, key)) return std::nullopt;
            it = places_.find(child);
            if (it == places_.end()) return std::nullopt;
        }
        place = it->second;
        key = std::move(child);
    }
    auto entries = listing_of(place, key);
    if (!entries) return std::nullopt;
    return found_directory{place, std::move(entries)};
}

std::shared_ptr<const volume_listing> volume::listing_of(const volume_place& place, const std::string& key) {
    if (last_listing_ && last_key_ == key && last_place_ == place && !may_have_changed(place)) return last_listing_;
    auto entries = read_directory(place, key.empty());
    if (!entries) return nullptr;
    for (const volume_entry& e : *entries)
        if (is_subdirectory(e)) places_[key + "\\" + to_upper(e.name)] = e.place;
    last_key_ = key;
    last_place_ = place;
    last_listing_ = entries;
    return entries;
}

}  // namespace dsk
