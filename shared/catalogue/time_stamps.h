// The date and time of the report headers: "mm-dd-yy" and "hh:mm:ss", eight
// characters each, a leading zero of the month or the hour shown as a blank.
#pragma once

#include <ctime>
#include <string>

namespace dsk {

std::string date_stamp(const std::tm& when);
std::string time_stamp(const std::tm& when);

}  // namespace dsk
