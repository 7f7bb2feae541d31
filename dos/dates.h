// Dates, times and timer ticks. None of these touches the layer's error
// number.
//
// A day number counts days with 1 January 1980 as day 1.
#pragma once

#include <string>

namespace tal {

// Today as "MM-DD-YYYY" and now as "HH:MM:SS" (local time, 24 hours).
std::string DateText();
std::string TimeText();
// Day numbers: 1 January 1980 is day 1. DateToNum reads "MM-DD-YY",
// "MM/DD/YYYY", "MM.DD.YY" or the bare digits; -32768 when not a valid date.
int DateToNum(const std::string& date);
// "MM-DD-YYYY" for days -29219 ... 31368, else ten "%" characters.
std::string NumToDate(int day);
// 1 Sunday ... 7 Saturday.
int DayOfWeek(int day);

// A tick is 1/18.2065 s. PauseTicks waits for n tick changes of the
// monotonic clock (between n - 1 and n ticks); n <= 0 returns at once.
void PauseTicks(int n);
// Ticks since local midnight.
long TickCount();
// Ticks of the monotonic clock, counted from an arbitrary start: the
// difference of two readings is the ticks that passed between them.
long MonotonicTick();

}  // namespace tal
