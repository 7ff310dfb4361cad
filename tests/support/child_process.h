// Other programs for tests of what two programs do to one folder at once: a forked child runs a
// body, or runs steps one at a time when told, so that a test can make them take turns.
// A child opens its own tables: a table opened before the fork would share its open files, and
// with them its locks, with the parent.
#pragma once

#include <sys/types.h>

#include <functional>

namespace tessarine::support {

// Runs `body` in a child process; its exit status is 0 when it returned, 1 when it threw (the
// message on standard error).
pid_t spawn(const std::function<void()>& body);
// Waits for a child; its exit status, or 128 + the signal that ended it.
int wait_for(pid_t pid);

class StepChild {
 public:
  // The child runs `step(c)` for each command c sent to it (not '\0') and answers when it is done.
  explicit StepChild(std::function<void(char)> step);
  ~StepChild();
  StepChild(const StepChild&) = delete;
  StepChild& operator=(const StepChild&) = delete;

  void start(char command);  // returns at once
  bool done();               // waits for the step started last: false when it threw
  bool run(char command) { return start(command), done(); }
  int finish();  // lets the child end; its exit status

 private:
  pid_t pid_ = -1;
  int to_child_ = -1, from_child_ = -1;
};

}  // namespace tessarine::support
