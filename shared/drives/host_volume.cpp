#include "drives/host_volume.h"

#include <algorithm>
#include <cerrno>

#include "drives/dos_names.h"
#include "drives/dos_patterns.h"
#include "platform/host_directories.h"
#include "platform/host_files.h"

namespace dsk {

namespace {

// Which directory of the host a directory is.
struct host_identity {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const host_identity&) const = default;
};

// A directory of the tree: its host path, the identities of it and its
// ancestors, and how it stood when it was last read.
struct host_location {
    std::string path;
    std::vector<host_identity> lineage;
    std::optional<file_status> read_as;
};

class host_file : public drive_file {
public:
    explicit host_file(file_handle h) : h_(std::move(h)) {}
    long read(char* buf, std::size_t n) override { return h_.read(buf, n); }

private:
    file_handle h_;
};

class host_volume : public volume {
public:
    host_volume(std::string path, const file_status& status)
        : root_(std::move(path)), root_lineage_{{status.device, status.inode}} {
        keep_root_only();
    }

    std::int64_t free_bytes() override { return free_bytes_at(root_); }

    std::optional<std::string> label() override {
        auto label = file_system_label_at(root_);
        if (!label || label->empty()) return std::nullopt;
        label->resize(11, ' ');
        return label;
    }

    std::unique_ptr<drive_file> open_file(const volume_place& directory, const volume_entry& entry) override {
        if (directory.start >= locations_.size()) return nullptr;
        const host_location& where = locations_[directory.start];
        std::vector<host_entry> entries;
        if (!note(list_entries(where, directory.start == 0, entries))) return nullptr;
        for (const host_entry& e : entries) {
            if (e.listed.name != entry.name || e.listed.attributes & attr_directory) continue;
            auto file = open_read_only(where.path + "/" + e.host_name);
            if (!file) return nullptr;
            return std::make_unique<host_file>(std::move(*file));
        }
        return nullptr;
    }

protected:
    volume_place root_place() override { return {0, 0}; }

    // A directory or entry of the tree that could not be read, other than
    // one that vanished while the tree was walked.
    bool read_failed() const override { return read_failed_; }

    // Each subdirectory listed gets a place of its own: the number of its
    // location, which holds its host path and lineage.
    std::shared_ptr<const volume_listing> read_directory(const volume_place& place, bool root) override {
        if (place.start >= locations_.size()) return nullptr;
        const std::size_t at = static_cast<std::size_t>(place.start);
        locations_[at].read_as = status_of(locations_[at].path);
        if (!locations_[at].read_as) {
            note(errno == ENOENT ? directory_read::gone : directory_read::failed);
            return nullptr;
        }
        std::vector<host_entry> entries;
        if (!note(list_entries(locations_[at], root, entries))) return nullptr;
        auto out = std::make_shared<volume_listing>();
        out->reserve(entries.size());
        for (host_entry& e : entries) {
            if ((e.listed.attributes & attr_directory) && e.listed.name != "." && e.listed.name != "..") {
                host_location child{locations_[at].path + "/" + e.host_name, locations_[at].lineage, std::nullopt};
                child.lineage.push_back(e.identity);
                locations_.push_back(std::move(child));
                e.listed.place = {locations_.size() - 1, 0};
            }
            out->push_back(std::move(e.listed));
        }
        return out;
    }

    bool may_have_changed(const volume_place& place) override {
        if (place.start >= locations_.size() || !locations_[place.start].read_as) return true;
        auto now = status_of(locations_[place.start].path);
        const file_status& then = *locations_[place.start].read_as;
        return !now || !now->same_file(then) || now->modified_ns != then.modified_ns ||
               now->changed_ns != then.changed_ns;
    }

    void forget_places() override { keep_root_only(); }

private:
    struct host_entry {
        volume_entry listed;
        std::string host_name;
        host_identity identity;
    };
    // Every location but the root's is dropped.
    void keep_root_only() { locations_.assign(1, host_location{root_, root_lineage_, std::nullopt}); }

    // True when the directory was read; a failure to read it is kept.
    bool note(directory_read result) {
        if (result == directory_read::failed) read_failed_ = true;
        return result == directory_read::read;
    }

    // The entries of a directory in ascending byte order of their host
    // names under their MS-DOS names, "." and ".." first but in the root.
    static directory_read list_entries(const host_location& where, bool root, std::vector<host_entry>& out) {
        std::vector<directory_item> items;
        if (directory_read result = read_host_directory(where.path, items); result != directory_read::read)
            return result;
        std::sort(items.begin(), items.end(),
                  [](const directory_item& a, const directory_item& b) { return a.name < b.name; });
        std::vector<std::string> names;
        names.reserve(items.size());
        for (const directory_item& i : items) names.push_back(i.name);
        std::vector<std::string> dos = assign_dos_names(names);

        out.clear();
        if (!root) {
            for (const char* dots : {".", ".."}) out.push_back({{dots, fcb_form(dots), attr_directory, 0, {}}, dots, {}});
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            const directory_item& item = items[i];
            const host_identity id{item.device, item.inode};
            // A directory that is this one or one of its ancestors (through a
            // bind mount) would lead a walk round in a circle: it is left out.
            if (item.directory && item.inode != 0 &&
                std::find(where.lineage.begin(), where.lineage.end(), id) != where.lineage.end())
                continue;
            std::uint8_t attributes = item.directory ? attr_directory : (item.read_only ? attr_read_only : 0);
            if (item.name[0] == '.') attributes |= attr_hidden;
            std::string fcb = fcb_form(dos[i]);
            out.push_back({{std::move(dos[i]), std::move(fcb), attributes, item.size, {}}, item.name, id});
        }
        return directory_read::read;
    }

    std::string root_;
    std::vector<host_identity> root_lineage_;
    std::vector<host_location> locations_;  // by place; the root is 0
    bool read_failed_ = false;
};

}  // namespace

std::shared_ptr<volume> open_host_volume(const std::string& path) {
    auto status = status_of(path);
    if (!status || status->kind != file_kind::directory) return nullptr;
    return std::make_shared<host_volume>(path, *status);
}

}  // namespace dsk
