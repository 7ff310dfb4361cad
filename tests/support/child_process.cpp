/*
 * Forks children and reports how they end. StepChild drives one over two pipes: a command byte
 * goes down, and a 'y' or 'n' comes back once the step has run. Each start() must be followed by
 * one done(), or a later done() reads an earlier step's answer.
 */
#include "support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace tessarine::support {

namespace {
constexpr char kEnd = '\0';
}

pid_t spawn(const std::function<void()>& body) {
  // Output still buffered would be copied into the child and could appear twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    try {
      body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child %d: %s\n", static_cast<int>(::getpid()), e.what());
      code = 1;
    }
    ::_exit(code);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

StepChild::StepChild(std::function<void(char)> step) {
  int down[2], up[2];
  if (::pipe(down) != 0 || ::pipe(up) != 0) throw std::runtime_error("no pipe for the child");
  pid_ = spawn([&] {
    ::close(down[1]);
    ::close(up[0]);
    char c;
    // Ends when told, not at the end of the pipe: a child forked later holds this pipe too.
    while (::read(down[0], &c, 1) == 1 && c != kEnd) {
      char answer = 'y';
      try {
        step(c);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child %d, step %c: %s\n", static_cast<int>(::getpid()), c, e.what());
        answer = 'n';
      }
      if (::write(up[1], &answer, 1) != 1) break;
    }
  });
  ::close(down[0]);
  ::close(up[1]);
  to_child_ = down[1];
  from_child_ = up[0];
}

StepChild::~StepChild() { finish(); }

void StepChild::start(char command) {
  if (::write(to_child_, &command, 1) != 1) throw std::runtime_error("the child is gone");
}

bool StepChild::done() {
  // A child that died closes its end without answering, which counts as failure.
  char answer = 'n';
  return ::read(from_child_, &answer, 1) == 1 && answer == 'y';
}

int StepChild::finish() {
  // Makes a second call harmless, so the destructor can follow an explicit finish().
  if (pid_ < 0) return 0;
  const char end = kEnd;
  if (::write(to_child_, &end, 1) != 1) ::kill(pid_, SIGKILL);
  ::close(to_child_);
  ::close(from_child_);
  const int status = wait_for(pid_);
  pid_ = -1;
  return status;
}

}  // namespace tessarine::support
