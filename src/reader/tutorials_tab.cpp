#include "reader/tutorials_tab.h"

#include "reader/main_window.h"
#include "xbase/text.h"

namespace tessarine::reader {

void TutorialsTab::click(MainWindow& window) { window.show_start_page(); }

void TutorialsTab::videos_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* list = window.session().find("lstvideos"); list && recno >= 1 && recno <= list->reccount())
    list->go(recno);
  showvideo(window);
}

void TutorialsTab::showvideo(MainWindow& window) {
  xbase::WorkArea* list = window.session().find("lstvideos");
  if (!list || list->eof()) return;
  // An ordinary web address: the browser's own road records it and shows it in the address box.
  window.navigate(xbase::trim(list->str("link1")));
}

}  // namespace tessarine::reader
