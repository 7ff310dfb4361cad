// What a person is told to do about an error that ends a program, by what the engine said.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>

#include "common/failure_text.h"
#include "support/fixture.h"

namespace tessarine::common {
namespace {

TEST(FailureText, TheAdviceFollowsWhatTheEngineSaid) {
  // The system's reason is built with strerror, so these messages carry the wording of the machine
  // the test runs on. The same "cannot write the file" leads to different advice by reason: ENOSPC
  // asks for space, EROFS and EACCES for write permission.
  const struct {
    std::string what;
    const char* advice;
  } cases[] = {
      {"/lib/ency2.dbf: cannot write the file (" + std::string(std::strerror(ENOSPC)) + ")", "Free some space"},
      {"/lib/ency2.dbf: cannot write the file (" + std::string(std::strerror(EROFS)) + ")", "writable for you"},
      {"/lib/ff.dbf: cannot write the file (" + std::string(std::strerror(EACCES)) + ")", "writable for you"},
      {"/lib/writings.dbf: the file may not be written (read-only file)", "writable for you"},
      {"/lib/person: the table does not exist", "damaged or incomplete"},
      {"/lib/writings.dbf: the header length does not fit the file", "damaged or incomplete"},
      {"/gone/ff.dbf: the table is in use and cannot be overwritten", "Another program has the table open"},
  };
  for (const auto& c : cases) {
    const std::string text = ending_text(std::runtime_error(c.what), "tessarine");
    // Searching backwards from position 0 can match only at the very start, so the engine's own
    // message must come first, unaltered, with the advice after it.
    EXPECT_EQ(text.rfind(c.what, 0), 0u) << text;
    EXPECT_NE(text.find(c.advice), std::string::npos) << text;
  }
  EXPECT_NE(what_to_do(std::runtime_error("/lib/person: the table does not exist"), "tessarine-navigator")
                .find("tessarine-navigator FOLDER"),
            std::string::npos);
  // An AdvisedError brings its own advice, which must come back word for word.
  EXPECT_EQ(what_to_do(AdvisedError("The folder /x does not exist.", "Give another."), "tessarine"), "Give another.");
}

// The program that holds a table is named, so that the person knows which one to wait for.
TEST(FailureText, ATableInUseNamesTheProgramThatHoldsIt) {
  support::TempLibrary lib;
  const auto table = lib.file("ff.dbf", "table");
  // The pipe lets the child report that it has the lock; without it the parent could ask before
  // there is a holder.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = ::open(table.c_str(), O_RDONLY);
    ::flock(fd, LOCK_SH);
    // Sent after flock returns, so the parent's blocking read ends with the lock already requested
    // and answered.
    char c = 'x';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const std::runtime_error in_use(table.string() + ": the table is in use and cannot be overwritten");
  // Both questions are asked while the child sleeps in pause, since its lock goes when it is
  // killed.
  const std::string holders = who_holds(in_use);
  const std::string advice = what_to_do(in_use, "tessarine");
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_NE(holders.find("(process " + std::to_string(child) + ")"), std::string::npos) << holders;
  // The child is forked without an exec, so it still bears the test program's name.
  EXPECT_NE(holders.find("test_common"), std::string::npos) << holders;
  EXPECT_NE(advice.find(holders), std::string::npos) << advice;
  EXPECT_EQ(who_holds(std::runtime_error("/lib/person: the table does not exist")), "");
}

}  // namespace
}  // namespace tessarine::common
