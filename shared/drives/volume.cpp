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
    std::uint64_t place = root_place();
    std::string key;
    for (const std::string& name : names) {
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

std::shared_ptr<const volume_listing> volume::listing_of(std::uint64_t place, const std::string& key) {
    if (last_listing_ && last_key_ == key && last_place_ == place && !may_have_changed(place)) return last_listing_;
    auto entries = read_directory(place, key.empty());
    if (!entries) return nullptr;
    for (const volume_entry& e : *entries)
        if (is_subdirectory(e)) places_[key + "\\" + to_upper(e.name)] = place_of(place, e);
    last_key_ = key;
    last_place_ = place;
    last_listing_ = entries;
    return entries;
}

}  // namespace dsk
