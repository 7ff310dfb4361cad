// The authors' paragraph pick in its Qt window: the row the operator leaves selected is the pick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include "gui/paragraph_pick_view.h"
#include "gui/qt_ui.h"
#include "import/authors_tools.h"

namespace tessarine::gui {
namespace {

TEST(ParagraphPickWindow, TheRowLeftSelectedIsThePick) {
  QtUi ui;
  import::ParagraphPick pick;
  pick.text = "The old paragraph";
  pick.rows = {11, 12, 13};
  pick.texts = {"first", "second", "third"};
  bool shown = false;
  QTimer::singleShot(50, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* view = dynamic_cast<ParagraphPickView*>(w); view && view->isVisible()) {
        shown = true;
        EXPECT_EQ(view->list()->count(), 3);
        view->list()->setCurrentRow(2);
        view->close();
      }
  });
  ui.run_modal(pick);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(pick.released());
  EXPECT_EQ(pick.chosen, 2u);
}

}  // namespace
}  // namespace tessarine::gui
