#include "platform/clock.h"

namespace dsk {

std::tm local_time_now() {
    std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

}  // namespace dsk
