#include "catalogue/list_rewrite.h"

#include <string>

#include "platform/file_layer.h"

namespace dsk {

namespace {

file_handle open_list(const std::string& path, bool& ok) {
    auto file = open_for_reading(path);
    ok = file.has_value();
    return ok ? std::move(*file) : file_handle();
}

}  // namespace

list_rewrite::list_rewrite(std::string_view base)
    : base_(base),
      place_(place_of_list(base, list_extension)),
      in_(open_list(place_.list, opened_), std::string(base) + std::string(list_extension)) {}

bool list_rewrite::create() {
    if (!opened_) return false;
    auto file = create_for_writing(place_.temp);
    if (!file) return false;
    out_.emplace(std::move(*file));
    // The temporary file is forced onto stable storage before it becomes
    // the list; writing it out as it grows keeps that wait short.
    out_->write_back_early();
    out_->keep_checksum();
    in_.feed(&*out_);
    return true;
}

bool list_can_be_opened(std::string_view base) {
    return open_for_reading(where_link_leads(std::string(base) + std::string(list_extension))).has_value();
}

}  // namespace dsk
