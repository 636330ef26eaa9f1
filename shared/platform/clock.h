// The system clock.
#pragma once

#include <ctime>

namespace dsk {

// The local time of the system clock now.
std::tm local_time_now();

}  // namespace dsk
