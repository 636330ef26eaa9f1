#include "catalogue/catalogue_lock.h"

#include "catalogue/catalogue_commit.h"
#include "catalogue/list_names.h"
#include "platform/console.h"

namespace dsk {

namespace {
// A record is a few lines; anything longer is no record of ours.
constexpr std::uint64_t record_limit = 4096;
}  // namespace

catalogue_lock::catalogue_lock() {
    held_ = lock_file(lock_file_name, [] { notice("Waiting for another program to finish with the catalogue."); },
                      refused_);
    if (!refused_) whole_ = finish_unfinished_commit(*this);
}

bool catalogue_lock::write_record(std::string_view record) {
    if (!held_) return false;
    return held_->truncate(0) && held_->write_at(0, record.data(), record.size()) && held_->sync();
}

std::optional<std::string> catalogue_lock::read_record() {
    if (!held_) return std::nullopt;
    auto length = held_->length();
    if (!length) return std::string();
    if (*length == 0) return std::nullopt;
    if (*length > record_limit) return std::string();
    std::string text(static_cast<std::size_t>(*length), '\0');
    if (!held_->read_at(0, text.data(), text.size())) return std::string();
    return text;
}

bool catalogue_lock::clear_record(bool sync) {
    if (!held_) return false;
    return held_->truncate(0) && (!sync || held_->sync());
}

}  // namespace dsk
