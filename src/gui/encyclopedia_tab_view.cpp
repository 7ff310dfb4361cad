/*
 * Builds the encyclopedia tab and connects its controls to the model. List clicks pass a record
 * number; the step buttons and the search options pass their model call through run. Nothing is
 * changed directly in the widgets by these handlers: redraw copies lists and search option back
 * from the model.
 */
#include "gui/encyclopedia_tab_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/encyclopedia_tab.h"
#include "reader/main_window.h"

namespace tessarine::gui {

EncyclopediaTabView::EncyclopediaTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.encyclopedia) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  add_title_labels(layout, tab_);

  layout->addWidget(heading(tab_.lblEncy));
  ranges_ = list_widget(this, "lstEncy");
  layout->addWidget(ranges_, 2);
  layout->addWidget(heading(tab_.lblTopics));
  topics_ = list_widget(this, "lstTopics");
  layout->addWidget(topics_, 3);
  on_row_click(ranges_, [this](std::size_t recno) { tab_.ency_click(window_, recno); });
  on_row_click(topics_, [this](std::size_t recno) { tab_.topics_click(window_, recno); });

  auto* steps = new QHBoxLayout;
  previous_ = bind(tab_.cmdPreviousChapter, new QPushButton(this));
  previous_->setObjectName("cmdPreviousChapter");
  next_ = bind(tab_.cmdNextChapter, new QPushButton(this));
  next_->setObjectName("cmdNextChapter");
  contents_ = bind(tab_.cmdTableofContents, new QPushButton(this));
  contents_->setObjectName("cmdTableofContents");
  for (QPushButton* b : {previous_, next_, contents_}) {
    // Inside a dialog an auto-default button would answer Enter; these should react only to being
    // pressed themselves.
    b->setAutoDefault(false);
    steps->addWidget(b);
  }
  layout->addLayout(steps);
  connect(previous_, &QPushButton::clicked, this, [this] { run([this] { tab_.previous_chapter_click(window_); }); });
  connect(next_, &QPushButton::clicked, this, [this] { run([this] { tab_.next_chapter_click(window_); }); });
  connect(contents_, &QPushButton::clicked, this, [this] { run([this] { tab_.table_of_contents_click(window_); }); });

  // The search: the option group decides what Go does.
  auto* options = new QHBoxLayout;
  // Both radio buttons have this view as parent, which makes them mutually exclusive in Qt without
  // a button group.
  search_topics_ = new QRadioButton(to_qt(reader::EncyclopediaTab::kSearchTopicsCaption), this);
  search_topics_->setObjectName("Optiongroup1_1");
  search_text_ = new QRadioButton(to_qt(reader::EncyclopediaTab::kSearchTextCaption), this);
  search_text_->setObjectName("Optiongroup1_2");
  options->addWidget(search_topics_);
  options->addWidget(search_text_);
  options->addStretch(1);
  layout->addLayout(options);
  // clicked is sent for the user's action but not for setChecked, so redraw can set the buttons
  // without calling option_click again.
  connect(search_topics_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::EncyclopediaTab::kSearchTopics); }); });
  connect(search_text_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::EncyclopediaTab::kSearchText); }); });

  search_ = add_search_box(layout, tab_, [this] { tab_.search_go_click(window_); });
  layout->addStretch(1);

  refresh();
}

void EncyclopediaTabView::redraw() {
  fill_list_widget(window_, ranges_, tab_.lstEncy);
  fill_list_widget(window_, topics_, tab_.lstTopics);
  // Any value other than kSearchText shows as a topic search. When the option changes to text, Qt
  // ignores the first call, since the checked button of an exclusive set cannot be unchecked
  // directly; the second call checks the other button and thereby clears this one.
  search_topics_->setChecked(tab_.Optiongroup1 != reader::EncyclopediaTab::kSearchText);
  search_text_->setChecked(tab_.Optiongroup1 == reader::EncyclopediaTab::kSearchText);
}

}  // namespace tessarine::gui
