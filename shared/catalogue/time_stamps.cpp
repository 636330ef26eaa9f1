#include "catalogue/time_stamps.h"

namespace dsk {

namespace {

// Appends a value from 0 to 99 as two digits.
void two_digits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

void blank_leading_zero(std::string& text) {
    if (text[0] == '0') text[0] = ' ';
}

}  // namespace

std::string date_stamp(const std::tm& when) {
    std::string text;
    two_digits(text, when.tm_mon + 1);
    blank_leading_zero(text);
    text += '-';
    two_digits(text, when.tm_mday);
    text += '-';
    two_digits(text, (when.tm_year + 1900) % 100);
    return text;
}

std::string time_stamp(const std::tm& when) {
    std::string text;
    two_digits(text, when.tm_hour);
    blank_leading_zero(text);
    text += ':';
    two_digits(text, when.tm_min);
    text += ':';
    two_digits(text, when.tm_sec);
    return text;
}

}  // namespace dsk
