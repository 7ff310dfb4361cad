/*
 * Keeps time as one count of milliseconds that setting, advancing and sleeping change, so tests
 * run without real waiting.
 */
#include "support/scripted_clock.h"

#include <ctime>

namespace tessarine::support {

ScriptedEnvironment::ScriptedEnvironment() { set_time({2010, 9, 1, 12, 0, 0, 0}); }

void ScriptedEnvironment::set_time(const platform::LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // timegm reads the fields as UTC, matching gmtime_r in local_time(), so a time set comes back
  // unchanged in any zone.
  now_ = static_cast<std::int64_t>(timegm(&tm)) * 1000 + t.millisecond;
}

platform::LocalTime ScriptedEnvironment::local_time() const {
  std::time_t secs = static_cast<std::time_t>(now_ / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(now_ % 1000)};
}

void ScriptedEnvironment::sleep_ms(int ms) {
  ++sleeps_;
  // A sleep of zero or less is counted but moves no time.
  if (ms > 0) {
    now_ += ms;
    slept_ += ms;
  }
}

double ScriptedEnvironment::random() {
  if (!randoms_.empty()) {
    double r = randoms_.front();
    randoms_.pop_front();
    return r;
  }
  // A SplitMix64 step; its top 53 bits, scaled by 2^-53, give a value from 0 up to but not
  // including 1.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

}  // namespace tessarine::support
