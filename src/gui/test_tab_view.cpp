/*
 * Lays out a list, two buttons and a two-column grid of captions and values, with the result
 * labels stacked in one grid cell. Clicks go to the tab model through run(); the binder then
 * brings the label and button texts back, while redraw() fills the list and colours the result
 * labels.
 */
#include "gui/test_tab_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/main_window.h"
#include "reader/test_tab.h"

namespace tessarine::gui {

namespace {

QString background(std::uint32_t rgb) {
  // Pads to six hex digits with red first: 0x00ff00 gives "#00ff00", where without the padding it
  // would be "#ff00", which is no colour. The value must fit in 24 bits, or a seventh digit
  // appears.
  return QString("background: #%1; padding: 2px 4px;").arg(rgb, 6, 16, QChar('0'));
}

}  // namespace

TestTabView::TestTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.test) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  tests_ = list_widget(this, "lstTests");
  layout->addWidget(tests_, 2);
  on_row_click(tests_, [this](std::size_t recno) { tab_.tests_click(window_, recno); });

  auto* buttons = new QHBoxLayout;
  auto* answers = bind(tab_.Command1, new QPushButton(this));
  answers->setObjectName("Command1");
  auto* fresh = bind(tab_.Command2, new QPushButton(this));
  fresh->setObjectName("Command2");
  for (QPushButton* b : {answers, fresh}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(answers, &QPushButton::clicked, this, [this] { run([this] { tab_.show_answers_click(window_); }); });
  connect(fresh, &QPushButton::clicked, this, [this] { run([this] { tab_.new_test_click(window_); }); });

  auto* grid = new QGridLayout;
  int row = 0;
  // Caption and value share one row, and row++ in the last step moves on for the next call, so the
  // order of the calls is the order on screen.
  auto value = [&](reader::Label& caption, reader::Label& model, const char* name) {
    grid->addWidget(bind(caption, new QLabel(this)), row, 0, Qt::AlignTop);
    auto* v = bind(model, new QLabel(this));
    v->setObjectName(name);
    grid->addWidget(v, row++, 1);
  };
  value(tab_.lblLastDateCaption, tab_.lblLastDate, "lblLastDate");
  // Done by hand because the value cell holds a layout and not a single label. It takes row 1, and
  // its own row++ puts lblStart in row 2.
  grid->addWidget(bind(tab_.lblResultCaption, new QLabel(this)), row, 0, Qt::AlignTop);
  auto* ratings = new QVBoxLayout;
  ratings->setSpacing(2);
  for (std::size_t i = 0; i < results_.size(); ++i) {
    results_[i] = bind(tab_.lblResult[i], new QLabel(this));
    results_[i]->setObjectName(QString("lblResult%1").arg(i));
    ratings->addWidget(results_[i]);
  }
  grid->addLayout(ratings, row++, 1);
  value(tab_.lblStartCaption, tab_.lblStart, "lblStart");
  value(tab_.lblCompletedCaption, tab_.lblCompleted, "lblCompleted");
  value(tab_.lblCorrectCaption, tab_.lblCorrect, "lblCorrect");
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addStretch(1);

  // Must follow the loop above, as redraw() uses the pointers in results_, which are null until
  // then.
  refresh();
}

void TestTabView::redraw() {
  fill_list_widget(window_, tests_, tab_.lstTests);
  for (std::size_t i = 0; i < results_.size(); ++i) results_[i]->setStyleSheet(background(tab_.result_background[i]));
}

}  // namespace tessarine::gui
