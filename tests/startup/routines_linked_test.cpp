// The program runs import routines by the names its tables hold. This test executable, like the
// program, names no import family directly: every routine the sample library's download table
// offers must still be found in the registry.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/routines.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::startup::testing {
namespace {

namespace fs = std::filesystem;

TEST(RoutineRegistry, HoldsEveryRoutineTheSampleLibraryOffers) {
  const fs::path home(TESSARINE_SAMPLE_LIBRARY);
  if (!fs::exists(home / "download.dbf")) GTEST_SKIP() << "no sample library built in " << home;
  xbase::Session session(home);
  xbase::WorkArea& download = session.use("download", xbase::OpenMode::ReadOnly);
  int offered = 0;
  for (download.go_top(); !download.eof(); download.skip()) {
    const std::string routine = xbase::trim(download.str("routine"));
    if (routine.empty()) continue;
    ++offered;
    EXPECT_TRUE(import::RoutineRegistry::global().has(routine)) << routine;
  }
  EXPECT_GT(offered, 0);
}

}  // namespace
}  // namespace tessarine::startup::testing
