#include "catalogue/catalogue_lock.h"

#include "catalogue/list_names.h"
#include "platform/console.h"

namespace dsk {

catalogue_lock::catalogue_lock()
    : held_(lock_file(lock_file_name, [] { notice("Waiting for another program to finish with the catalogue."); })) {}

}  // namespace dsk
