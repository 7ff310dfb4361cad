/*
 * Builds the tab as one column of widgets and ties it to tab_, the model that lives inside the
 * window. A click goes from a widget to a method of tab_, which is also given the whole window to
 * work on. Drawing runs the other way: redraw copies the two lists and the search choice out of
 * tab_, so a choice that is not in the model is lost at the next draw. The constructor must create
 * the widgets before it asks for the first refresh.
 */
#include "gui/history_tab_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/history_tab.h"
#include "reader/main_window.h"

namespace tessarine::gui {

HistoryTabView::HistoryTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.history) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  add_title_labels(layout, tab_);

  // The mode boxes change one another in the model: only the user's clicks run the rules.
  layout->addWidget(heading(tab_.lblInclude));
  century_ = box(tab_.chkOther, "chkOther", &reader::HistoryTab::century_changed);
  popes_ = box(tab_.chkPopes, "chkPopes", &reader::HistoryTab::popes_changed);
  councils_ = box(tab_.chkCouncils, "chkCouncils", &reader::HistoryTab::councils_changed);
  for (QCheckBox* b : {century_, popes_, councils_}) layout->addWidget(b);

  layout->addWidget(heading(tab_.lblCentury));
  periods_ = list_widget(this, "lstHist");
  // The stretch factors 2 here and 3 for the events share out the height: when the periods get 200
  // pixels, the events get about 300.
  layout->addWidget(periods_, 2);
  layout->addWidget(heading(tab_.lblEvents));
  events_ = list_widget(this, "lstEvents");
  layout->addWidget(events_, 3);
  on_row_click(periods_, [this](std::size_t recno) { tab_.hist_click(window_, recno); });
  on_row_click(events_, [this](std::size_t recno) { tab_.events_click(window_, recno); });

  auto* steps = new QHBoxLayout;
  previous_ = bind(tab_.cmdPreviousChapter, new QPushButton(this));
  previous_->setObjectName("cmdPreviousChapter");
  next_ = bind(tab_.cmdNextChapter, new QPushButton(this));
  next_->setObjectName("cmdNextChapter");
  for (QPushButton* b : {previous_, next_}) {
    b->setAutoDefault(false);
    steps->addWidget(b);
  }
  layout->addLayout(steps);
  connect(previous_, &QPushButton::clicked, this, [this] { run([this] { tab_.previous_chapter_click(window_); }); });
  connect(next_, &QPushButton::clicked, this, [this] { run([this] { tab_.next_chapter_click(window_); }); });

  auto* options = new QHBoxLayout;
  search_headings_ = new QRadioButton(to_qt(reader::HistoryTab::kSearchHeadingsCaption), this);
  search_headings_->setObjectName("Optiongroup1_1");
  search_text_ = new QRadioButton(to_qt(reader::HistoryTab::kSearchTextCaption), this);
  search_text_->setObjectName("Optiongroup1_2");
  options->addWidget(search_headings_);
  options->addWidget(search_text_);
  options->addStretch(1);
  layout->addLayout(options);
  // The handler passes a fixed constant for its button and does not read the button's state;
  // redraw later sets both buttons from Optiongroup1.
  connect(search_headings_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::HistoryTab::kSearchHeadings); }); });
  connect(search_text_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::HistoryTab::kSearchText); }); });

  search_ = add_search_box(layout, tab_, [this] { tab_.search_go_click(window_); });
  layout->addStretch(1);

  // redraw uses the lists and both radio buttons without a null check, so this has to stay after
  // the code that creates them.
  refresh();
}

QCheckBox* HistoryTabView::box(reader::CheckBox& model, const char* name,
                               void (reader::HistoryTab::*changed)(reader::MainWindow&)) {
  auto* b = bind(model, new QCheckBox(this));
  b->setObjectName(name);
  // The member pointer is captured by value, so one helper can serve boxes with different rules.
  // Qt emits clicked for the user's action but not for setChecked, so drawing a box from its model
  // cannot start its rule.
  connect(b, &QCheckBox::clicked, this, [this, changed] { run([this, changed] { (tab_.*changed)(window_); }); });
  return b;
}

void HistoryTabView::redraw() {
  fill_list_widget(window_, periods_, tab_.lstHist);
  fill_list_widget(window_, events_, tab_.lstEvents);
  // A value other than kSearchText shows as headings, so one button is always on. The buttons
  // share a parent and exclude each other: going from headings to text, Qt ignores the first
  // setChecked(false), and the second call, with true, switches the headings button off.
  search_headings_->setChecked(tab_.Optiongroup1 != reader::HistoryTab::kSearchText);
  search_text_->setChecked(tab_.Optiongroup1 == reader::HistoryTab::kSearchText);
}

}  // namespace tessarine::gui
