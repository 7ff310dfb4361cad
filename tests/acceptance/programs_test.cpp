// The real programs side by side on one library: one reader per library (a second start brings
// the first one's window to the front and ends), and the reader, the navigator and the import
// command at work at once, after which an independent DBF reader reads every table.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/qt_text.h"
#include "gui/single_reader.h"
#include "gui_support.h"
#include "platform/scratch.h"
#include "support/fixture.h"

namespace tessarine::gui::testing {
namespace {

namespace fs = std::filesystem;

// A program started for the test, its output kept, stopped at the end if it still runs.
struct Program {
  explicit Program(const QString& program, const QStringList& args, const fs::path& where,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(path_to_qt(where));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForStarted(30000);
  }
  ~Program() {
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(10000);
    }
  }
  bool running() { return p.state() == QProcess::Running; }
  // Waits for the end, the event loop running meanwhile; false on time-out.
  bool finished(int ms) { return wait_until([this] { return p.state() == QProcess::NotRunning; }, ms); }
  std::string out() {
    text += QString::fromUtf8(p.readAll()).toStdString();
    return text;
  }
  QProcess p;
  std::string text;
};

// The reader holds the library once its socket is there.
bool reader_holds(const fs::path& library, int ms = 60000) {
  const fs::path socket = SingleReader::socket_path(library);
  return wait_until([&] { return fs::exists(socket); }, ms);
}

TEST(Programs, ASecondReaderBringsTheFirstToTheFrontAndEnds) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built";
  support::TempLibrary tmp;
  const fs::path lib = tmp.folder() / "library";
  fs::copy(sample_library(), lib, fs::copy_options::recursive);
  Program first(TESSARINE_READER, {path_to_qt(lib)}, tmp.folder());
  ASSERT_TRUE(reader_holds(lib)) << first.out();
  Program second(TESSARINE_READER, {path_to_qt(lib)}, tmp.folder());
  ASSERT_TRUE(second.finished(60000)) << second.out();
  EXPECT_EQ(second.p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.p.exitCode(), 0) << second.out();
  EXPECT_TRUE(wait_until([&] { return first.out().find("came to this reader's window") != std::string::npos; }, 10000))
      << first.out();
  EXPECT_TRUE(first.running()) << first.out();
}

// Started together on a fresh home, the two readers make one library, and one of them ends at
// once (the other is the library's reader).
TEST(Programs, TwoReadersStartedTogetherOnAFreshHomeMakeOneLibraryAndOneWindow) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built";
  support::TempLibrary tmp;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", path_to_qt(tmp.folder() / "data"));
  const fs::path mine = tmp.folder() / "data" / "tessarine" / "library";
  Program a(TESSARINE_READER, {}, tmp.folder(), env), b(TESSARINE_READER, {}, tmp.folder(), env);
  ASSERT_TRUE(wait_until([&] { return !a.running() || !b.running(); }, 120000)) << a.out() << b.out();
  Program& ended = a.running() ? b : a;
  Program& reader = a.running() ? a : b;
  EXPECT_EQ(ended.p.exitCode(), 0) << ended.out();
  EXPECT_TRUE(reader.running()) << reader.out();
  EXPECT_TRUE(fs::exists(mine / "t50.dbf"));
  std::vector<std::string> in_data;
  for (const auto& e : fs::directory_iterator(mine.parent_path())) in_data.push_back(e.path().filename().string());
  EXPECT_EQ(in_data, std::vector<std::string>{"library"}) << "a second copy or a part of one was left";
}

TEST(Programs, TheReaderTheNavigatorAndImportsWorkOnOneLibraryAtOnce) {
  if (sample_library().empty()) GTEST_SKIP() << "no sample library built";
  support::TempLibrary tmp;
  const fs::path lib = tmp.folder() / "library";
  fs::copy(sample_library(), lib, fs::copy_options::recursive);
  const fs::path page = tmp.file("chapter.htm", "<html><body><h4>1</h4><p>In the beginning</p>"
                                                "<h4>2</h4><p>And the earth</p></body></html>");
  auto import = [&](const QStringList& args) {
    Program run(TESSARINE_IMPORT, QStringList{path_to_qt(lib)} + args, tmp.folder());
    EXPECT_TRUE(run.finished(120000)) << run.out();
    EXPECT_EQ(run.p.exitCode(), 0) << args.join(' ').toStdString() << ": " << run.out();
    return run.out();
  };
  Program reader(TESSARINE_READER, {path_to_qt(lib)}, tmp.folder());
  Program navigator(TESSARINE_NAVIGATOR, {path_to_qt(lib)}, tmp.folder());
  // While the two start, and again once the reader has built its staging table, which it holds
  // open from then on.
  EXPECT_NE(import({"htmlbib1", path_to_qt(page)}).find("And the earth"), std::string::npos);
  ASSERT_TRUE(reader_holds(lib)) << reader.out();
  ASSERT_TRUE(wait_until([&] { return fs::exists(platform::own_folder_of(reader.p.processId()) / "ff.dbf"); }, 60000))
      << reader.out();
  EXPECT_NE(import({"htmlbib1", path_to_qt(page)}).find("And the earth"), std::string::npos);
  import({"tsvq3_partopar", "346"});
  EXPECT_TRUE(reader.running()) << reader.out();
  EXPECT_TRUE(navigator.running()) << navigator.out();
  reader.p.terminate();
  navigator.p.terminate();
  EXPECT_TRUE(reader.finished(30000));
  EXPECT_TRUE(navigator.finished(30000));

  Program check("/usr/bin/python3", {TESSARINE_PYTHON_DBF_CHECK, path_to_qt(lib)}, tmp.folder());
  ASSERT_TRUE(check.finished(600000));
  if (check.out().find("No module named 'dbf'") != std::string::npos) GTEST_SKIP() << "python3-dbf is not installed";
  EXPECT_EQ(check.p.exitCode(), 0) << check.out();
  EXPECT_NE(check.out().find("python3-dbf read"), std::string::npos) << check.out();
}

}  // namespace
}  // namespace tessarine::gui::testing
