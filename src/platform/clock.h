// Clock, sleep and random numbers behind one interface, so that tests can script the quiz draw,
// elapsed-time messages and clock-made names.
#pragma once

#include <cstdint>

namespace tessarine::platform {

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  // Milliseconds since 1970-01-01 UTC.
  virtual std::int64_t now_millis() const = 0;
  // The local wall-clock time.
  virtual LocalTime local_time() const = 0;
  // Seconds since local midnight, with milliseconds (the runtime's SECONDS()).
  double seconds_of_day() const;
  // Blocks the one thread for some milliseconds.
  virtual void sleep_ms(int ms) = 0;
  // A pseudo-random number from 0 up to but not including 1.
  virtual double random() = 0;
};

// The real clock, the real sleep and a random source seeded from the clock.
class SystemEnvironment : public Environment {
 public:
  SystemEnvironment();
  std::int64_t now_millis() const override;
  LocalTime local_time() const override;
  void sleep_ms(int ms) override;
  double random() override;

 private:
  std::uint64_t state_;
};

// One process-wide real environment for code that has none handed in.
Environment& system_environment();

}  // namespace tessarine::platform
