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
  labels_ = add_title_labels(this, layout);

  // The mode boxes change one another in the model: only the user's clicks run the rules.
  layout->addWidget(heading(tab_.lblInclude.caption, this));
  century_ = box(tab_.chkOther, "chkOther", &reader::HistoryTab::century_changed);
  popes_ = box(tab_.chkPopes, "chkPopes", &reader::HistoryTab::popes_changed);
  councils_ = box(tab_.chkCouncils, "chkCouncils", &reader::HistoryTab::councils_changed);
  for (QCheckBox* b : {century_, popes_, councils_}) layout->addWidget(b);

  layout->addWidget(heading(tab_.lblCentury.caption, this));
  periods_ = list_widget(this, "lstHist");
  layout->addWidget(periods_, 2);
  layout->addWidget(heading(tab_.lblEvents.caption, this));
  events_ = list_widget(this, "lstEvents");
  layout->addWidget(events_, 3);
  on_row_click(periods_, [this](std::size_t recno) { tab_.hist_click(window_, recno); });
  on_row_click(events_, [this](std::size_t recno) { tab_.events_click(window_, recno); });

  auto* steps = new QHBoxLayout;
  previous_ = new QPushButton(to_qt(tab_.cmdPreviousChapter.caption), this);
  previous_->setObjectName("cmdPreviousChapter");
  next_ = new QPushButton(to_qt(tab_.cmdNextChapter.caption), this);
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
  connect(search_headings_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::HistoryTab::kSearchHeadings); }); });
  connect(search_text_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::HistoryTab::kSearchText); }); });

  search_ = add_search_box(this, layout, tab_.lblWordtoSearch, tab_.lblWordtoSearch2, tab_.cmdSearchGo,
                           tab_.txtWordtoSearch, tab_.txtWordtoSearch2,
                           [this] { run([this] { tab_.search_go_click(window_); }); });
  layout->addStretch(1);

  refresh();
}

QCheckBox* HistoryTabView::box(reader::CheckBox& model, const char* name,
                               void (reader::HistoryTab::*changed)(reader::MainWindow&)) {
  auto* b = new QCheckBox(to_qt(model.caption), this);
  b->setObjectName(name);
  connect(b, &QCheckBox::clicked, this, [this, &model, changed](bool checked) {
    run([this, &model, changed, checked] {
      model.value = checked;
      (tab_.*changed)(window_);
    });
  });
  return b;
}

void HistoryTabView::refresh() {
  refreshing_ = true;
  fill_list_widget(window_, periods_, tab_.lstHist);
  fill_list_widget(window_, events_, tab_.lstEvents);
  labels_.show(tab_.lblTitle, tab_.lblWriter);
  for (auto [model, widget] : {std::pair{&tab_.chkOther, century_}, std::pair{&tab_.chkPopes, popes_},
                               std::pair{&tab_.chkCouncils, councils_}}) {
    QSignalBlocker block(widget);
    widget->setChecked(model->value);
    show_state(widget, *model);
  }
  for (auto [model, widget] : {std::pair{&tab_.cmdPreviousChapter, previous_}, std::pair{&tab_.cmdNextChapter, next_},
                               std::pair{&tab_.cmdSearchGo, search_.go}}) {
    show_state(widget, *model);
  }
  search_.show(tab_.txtWordtoSearch, tab_.txtWordtoSearch2);
  search_headings_->setChecked(tab_.Optiongroup1 != reader::HistoryTab::kSearchText);
  search_text_->setChecked(tab_.Optiongroup1 == reader::HistoryTab::kSearchText);
  refreshing_ = false;
}

}  // namespace tessarine::gui
