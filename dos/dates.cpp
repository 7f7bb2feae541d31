// Day numbers, the date and time texts, and timer ticks.
//
// A day number counts days with 1 January 1980 as day 1. The calendar is
// the board's: every year whose number minus 1900 is divisible by 4 is a
// leap year, 1900 included, which is right for every year it covers but 1900.
#include <array>
#include <cerrno>
#include <string>
#include <ctime>

#include "dos/dates.h"

namespace tal {
namespace {

constexpr int kInvalidDate = -32768;
constexpr int kFirstDay = -29219;  // 01-01-1900
constexpr int kLastDay = 31368;    // 11-17-2065
constexpr std::array<int, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334};
constexpr double kTicksPerSecond = 18.2065;

// Day number of month/day/year; the parts are in range.
int DayNumber(int month, int day, int year) {
  const int y = year - 1900;
  // Leap days between 1980 and the year, counted the way the day numbers
  // always were (both divisions truncate toward zero).
  const int leapDays = y >= 80 ? (y - 77) / 4 : (y - 80) / 4;
  int n = (y - 80) * 365 + leapDays + kDaysBeforeMonth[static_cast<std::size_t>(month - 1)] + day;
  if (y % 4 == 0 && month > 2) ++n;
  return n;
}

std::tm LocalNow(timespec& now) {
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  ::localtime_r(&now.tv_sec, &parts);
  return parts;
}

// value with at least `width` digits, zeros in front.
std::string Digits(int value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// "MM-DD-YYYY" for a month, day and year in range (the year has four digits).
std::string DateOf(int month, int day, int year) {
  char text[10] = {static_cast<char>('0' + month / 10),
                   static_cast<char>('0' + month % 10),
                   '-',
                   static_cast<char>('0' + day / 10),
                   static_cast<char>('0' + day % 10),
                   '-',
                   static_cast<char>('0' + year / 1000),
                   static_cast<char>('0' + year / 100 % 10),
                   static_cast<char>('0' + year / 10 % 10),
                   static_cast<char>('0' + year % 10)};
  return std::string(text, sizeof text);
}

}  // namespace

std::string DateText() {
  timespec now{};
  const std::tm parts = LocalNow(now);
  return DateOf(parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900);
}

std::string TimeText() {
  timespec now{};
  const std::tm parts = LocalNow(now);
  return Digits(parts.tm_hour, 2) + ":" + Digits(parts.tm_min, 2) + ":" + Digits(parts.tm_sec, 2);
}

int DateToNum(const std::string& date) {
  // Reads the digits one by one; before each one a "/" or "-" may stand,
  // then a ".".
  std::size_t pos = 0;
  int digits[8] = {};
  int count = 0;
  const auto readDigit = [&]() {
    if (pos < date.size() && (date[pos] == '/' || date[pos] == '-')) ++pos;
    if (pos < date.size() && date[pos] == '.') ++pos;
    if (pos >= date.size() || date[pos] < '0' || date[pos] > '9') return false;
    digits[count++] = date[pos++] - '0';
    return true;
  };
  for (int i = 0; i < 6; ++i) {
    if (!readDigit()) return kInvalidDate;
  }
  int year = 1900 + digits[4] * 10 + digits[5];
  if (pos < date.size()) {
    if (!readDigit() || !readDigit()) return kInvalidDate;
    year = digits[4] * 1000 + digits[5] * 100 + digits[6] * 10 + digits[7];
  }
  const int month = digits[0] * 10 + digits[1];
  const int day = digits[2] * 10 + digits[3];
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 2065) {
    return kInvalidDate;
  }
  return DayNumber(month, day, year);
}

std::string NumToDate(int day) {
  if (day < kFirstDay || day > kLastDay) return std::string(10, '%');
  // An estimate from the mean year length, then at most a step either way.
  int year = 1900 + static_cast<int>((static_cast<long>(day - kFirstDay) * 4) / 1461);
  while (year > 1900 && DayNumber(1, 1, year) > day) --year;
  while (year < 2065 && DayNumber(1, 1, year + 1) <= day) ++year;
  const int dayOfYear = day - DayNumber(1, 1, year);  // 0-based
  const int leap = (year - 1900) % 4 == 0 ? 1 : 0;
  int month = 12;
  while (month > 1 && kDaysBeforeMonth[static_cast<std::size_t>(month - 1)] +
                              (month > 2 ? leap : 0) > dayOfYear) {
    --month;
  }
  const int dayOfMonth = day - DayNumber(month, 1, year) + 1;
  return DateOf(month, dayOfMonth, year);
}

int DayOfWeek(int day) {
  const int r = (day + 1) % 7;
  return (r < 0 ? r + 7 : r) + 1;
}

void PauseTicks(int n) {
  if (n <= 0) return;
  // Wait for the n-th tick change from now: the pause starts counting at
  // the next tick, so it lasts between n - 1 and n ticks.
  const long target = MonotonicTick() + n;
  const double seconds = static_cast<double>(target) / kTicksPerSecond;
  timespec until{};
  until.tv_sec = static_cast<time_t>(seconds);
  until.tv_nsec = static_cast<long>((seconds - static_cast<double>(until.tv_sec)) * 1e9) + 1;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  // Rounding of the boundary time must not end the pause a tick early.
  while (MonotonicTick() < target) {
    timespec step{0, 1000000};
    ::nanosleep(&step, nullptr);
  }
}

long MonotonicTick() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  return static_cast<long>(seconds * kTicksPerSecond);
}

long TickCount() {
  timespec now{};
  const std::tm parts = LocalNow(now);
  const double seconds = parts.tm_hour * 3600.0 + parts.tm_min * 60.0 + parts.tm_sec +
                         static_cast<double>(now.tv_nsec) / 1e9;
  return static_cast<long>(seconds * kTicksPerSecond);
}

}  // namespace tal
