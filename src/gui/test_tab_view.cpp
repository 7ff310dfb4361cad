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
  auto* answers = new QPushButton(to_qt(tab_.Command1.caption), this);
  answers->setObjectName("Command1");
  auto* fresh = new QPushButton(to_qt(tab_.Command2.caption), this);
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
  auto value = [&](reader::Label& caption, const char* name) {
    grid->addWidget(new QLabel(to_qt(caption.caption), this), row, 0, Qt::AlignTop);
    auto* v = new QLabel(this);
    v->setObjectName(name);
    grid->addWidget(v, row++, 1);
    return v;
  };
  last_date_ = value(tab_.lblLastDateCaption, "lblLastDate");
  grid->addWidget(new QLabel(to_qt(tab_.lblResultCaption.caption), this), row, 0, Qt::AlignTop);
  auto* ratings = new QVBoxLayout;
  ratings->setSpacing(2);
  for (std::size_t i = 0; i < results_.size(); ++i) {
    results_[i] = new QLabel(to_qt(tab_.lblResult[i].caption), this);
    results_[i]->setObjectName(QString("lblResult%1").arg(i));
    ratings->addWidget(results_[i]);
  }
  grid->addLayout(ratings, row++, 1);
  start_ = value(tab_.lblStartCaption, "lblStart");
  completed_ = value(tab_.lblCompletedCaption, "lblCompleted");
  correct_ = value(tab_.lblCorrectCaption, "lblCorrect");
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addStretch(1);

  refresh();
}

void TestTabView::refresh() {
  refreshing_ = true;
  fill_list_widget(window_, tests_, tab_.lstTests);
  last_date_->setText(to_qt(tab_.lblLastDate.caption));
  for (std::size_t i = 0; i < results_.size(); ++i) {
    results_[i]->setText(to_qt(tab_.lblResult[i].caption));
    results_[i]->setStyleSheet(background(tab_.result_background[i]));
  }
  start_->setText(to_qt(tab_.lblStart.caption));
  completed_->setText(to_qt(tab_.lblCompleted.caption));
  correct_->setText(to_qt(tab_.lblCorrect.caption));
  refreshing_ = false;
}

}  // namespace tessarine::gui
