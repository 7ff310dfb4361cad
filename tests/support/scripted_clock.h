// A scripted clock, sleep and random source: time stands still until a test moves it or the code
// sleeps, and random numbers come from a queue the test fills (then from a fixed sequence).
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>

#include "platform/clock.h"

namespace tessarine::support {

class ScriptedEnvironment : public platform::Environment {
 public:
  // Starts at 2010-09-01 12:00:00.000; local time is taken as UTC so tests do not depend on the
  // machine's zone.
  ScriptedEnvironment();
  std::int64_t now_millis() const override { return now_; }
  platform::LocalTime local_time() const override;
  void sleep_ms(int ms) override;
  double random() override;

  void set_time(const platform::LocalTime& t);
  void advance(std::int64_t ms) { now_ += ms; }
  void randoms(std::initializer_list<double> values) { randoms_.insert(randoms_.end(), values); }
  std::int64_t slept_ms() const { return slept_; }
  int sleeps() const { return sleeps_; }

 private:
  std::int64_t now_ = 0;
  std::int64_t slept_ = 0;
  int sleeps_ = 0;
  std::deque<double> randoms_;
  std::uint64_t state_ = 1;
};

}  // namespace tessarine::support
