#include "reader/test_tab.h"

#include "reader/main_window.h"

namespace tessarine::reader {

void TestTab::create(MainWindow& window) {
  if (xbase::WorkArea* tests = window.session().find("lsttests")) tests->go_top();
  lstTests.point("lsttests", "testname");
  showtest(window);
}

void TestTab::click(MainWindow& window) { showtest(window); }

// The quiz page itself comes with the quiz; until then the tab's page is empty.
void TestTab::showtest(MainWindow&) {
  if (starting()) return;
}

}  // namespace tessarine::reader
