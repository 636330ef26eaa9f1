#include "catalogue/list_rewrite.h"

#include <string>

#include "platform/console.h"
#include "platform/file_layer.h"

namespace dsk {

namespace {

file_handle opened(std::string_view name, std::string_view cannot_open) {
    auto file = open_for_reading(name);
    if (!file) fatal(cannot_open);
    return std::move(*file);
}

file_handle created(std::string_view name, std::string_view cannot_create) {
    auto file = create_for_writing(name);
    if (!file) fatal(cannot_create);
    return std::move(*file);
}

}  // namespace

list_rewrite::list_rewrite(std::string_view list_name, std::string_view temp_name,
                           std::string_view cannot_open, std::string_view cannot_create)
    : in_(opened(list_name, cannot_open), list_name), out_(created(temp_name, cannot_create)) {
    // The temporary file is forced onto stable storage before it becomes
    // the list; writing it out as it grows keeps that wait short.
    out_.write_back_early();
    in_.feed(&out_);
}

}  // namespace dsk
