// The date and time texts of the report headers.
#include <gtest/gtest.h>

#include "catalogue/time_stamps.h"

using namespace dsk;

namespace {
std::tm at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}
}  // namespace

TEST(TimeStamps, DateBlanksOnlyTheLeadingZeroOfTheMonth) {
    EXPECT_EQ(date_stamp(at(1985, 11, 2)), "11-02-85");
    EXPECT_EQ(date_stamp(at(1986, 1, 5)), " 1-05-86");
    EXPECT_EQ(date_stamp(at(2000, 1, 1)), " 1-01-00");
    EXPECT_EQ(date_stamp(at(2024, 12, 31)), "12-31-24");
}

TEST(TimeStamps, TimeBlanksOnlyTheLeadingZeroOfTheHour) {
    EXPECT_EQ(time_stamp(at(1985, 1, 1, 14, 30, 5)), "14:30:05");
    EXPECT_EQ(time_stamp(at(1985, 1, 1, 9, 5, 3)), " 9:05:03");
    EXPECT_EQ(time_stamp(at(1985, 1, 1, 0, 0, 0)), " 0:00:00");
    EXPECT_EQ(time_stamp(at(1985, 1, 1, 10, 0, 0)), "10:00:00");
}
