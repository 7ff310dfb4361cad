/*
 * Backs the environment interface with the system clock, the thread's sleep and a small random
 * generator. Both time readings start from the same millisecond count, and each random draw
 * advances the one seeded state.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <random>
#include <thread>

namespace tessarine::platform {

double Environment::seconds_of_day() const {
  LocalTime t = local_time();
  // Half a second past 01:02:03 gives 3600 + 120 + 3 + 0.5 = 3723.5.
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}

SystemEnvironment::SystemEnvironment() {
  std::random_device device;
  state_ = (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::int64_t SystemEnvironment::now_millis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LocalTime SystemEnvironment::local_time() const {
  // One reading supplies seconds and milliseconds alike, so they cannot straddle a second
  // boundary.
  std::int64_t ms = now_millis();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(ms % 1000)};
}

void SystemEnvironment::sleep_ms(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double SystemEnvironment::random() {
  // splitmix64: small, fast and good enough for drawing quiz questions.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53,
  // never 1.
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

Environment& system_environment() {
  static SystemEnvironment env;
  return env;
}

}  // namespace tessarine::platform
