/*
 * Builds the Bible tab's widgets over the model the window holds and passes the user's clicks on
 * to it. The constructor lays the controls out from top to bottom, joins their signals to the
 * model's click methods and fills the tab at the end. From then on the model keeps the state: a
 * click changes it through tab_, and redraw copies the three lists and the search option back into
 * the widgets.
 */
#include "gui/bible_tab_view.h"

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
#include "reader/bible_tab.h"
#include "reader/main_window.h"

namespace tessarine::gui {

namespace {

// The translation boxes' control names, in the order of BibleTab::translation_boxes().
const char* const kBoxNames[15] = {"chkNIV",   "chkNASB", "chkKJV",   "chkESV",  "chkNRSV",
                                   "chkWEB",   "chkYOUNG", "chkNAB",  "chkDOUAY", "chkRSV",
                                   "chkGreek", "chkNKJV", "chkDarby", "chkASV",  "chkVulgate"};

}  // namespace

// tab_ refers to the model inside the window, and the click handlers use it for as long as the
// view lives, so the window must outlive the view.
BibleTabView::BibleTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.bible) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  title_ = bind(tab_.lblTitle, new OneLineLabel(this));
  writer_ = bind(tab_.lblWriter, new OneLineLabel(this));
  for (QLabel* l : {title_, writer_}) l->setStyleSheet("color: #640073;");
  layout->addWidget(title_);
  layout->addWidget(writer_);

  // The fifteen translation boxes in three columns, then the two buttons.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(1);
  auto translation = tab_.translation_boxes();
  // Three boxes to a row: index 4, chkNRSV, goes to row 4 / 3 = 1, column 4 % 3 = 1. kBoxNames and
  // boxes_ have fifteen places each and are indexed unchecked, so a sixteenth box in the model
  // needs both enlarged, and a new order there needs the names reordered.
  for (std::size_t i = 0; i < translation.size(); ++i) {
    auto* box = bind(translation[i]->box, new QCheckBox(this));
    boxes_[i] = box;
    box->setObjectName(kBoxNames[i]);
    grid->addWidget(box, static_cast<int>(i / 3), static_cast<int>(i % 3));
    // The handler does not say which box was clicked; the model has to read that from the boxes'
    // own state.
    connect(box, &QCheckBox::clicked, this, [this] { run([&] { tab_.translation_box_click(window_); }); });
  }
  layout->addLayout(grid);
  auto* all = new QHBoxLayout;
  select_all_ = bind(tab_.Command2, new QPushButton(this));
  clear_all_ = bind(tab_.Command3, new QPushButton(this));
  all->addWidget(select_all_);
  all->addWidget(clear_all_);
  layout->addLayout(all);
  connect(select_all_, &QPushButton::clicked, this, [this] { run([&] { tab_.select_all_click(window_); }); });
  connect(clear_all_, &QPushButton::clicked, this, [this] { run([&] { tab_.clear_all_click(window_); }); });

  layout->addWidget(heading(tab_.lblTranslations));
  translations_ = list_widget(this);
  // The three lists share spare height in the proportion 2 : 3 : 3.
  layout->addWidget(translations_, 2);

  auto* testaments = new QHBoxLayout;
  old_ = bind(tab_.chkOld, new QCheckBox(this));
  new_ = bind(tab_.chkNew, new QCheckBox(this));
  testaments->addWidget(old_);
  testaments->addWidget(new_);
  layout->addLayout(testaments);
  for (QCheckBox* b : {old_, new_})
    connect(b, &QCheckBox::clicked, this, [this] { run([&] { tab_.testament_click(window_); }); });

  layout->addWidget(heading(tab_.lblBooks));
  books_ = list_widget(this);
  layout->addWidget(books_, 3);
  layout->addWidget(heading(tab_.lblChapters));
  chapters_ = list_widget(this);
  layout->addWidget(chapters_, 3);

  on_row_click(translations_, [this](std::size_t recno) { tab_.translations_click(window_, recno); });
  on_row_click(books_, [this](std::size_t recno) { tab_.books_click(window_, recno); });
  on_row_click(chapters_, [this](std::size_t recno) { tab_.chapters_click(window_, recno); });

  auto* steps = new QHBoxLayout;
  previous_ = bind(tab_.cmdPreviousChapter, new QPushButton(this));
  next_ = bind(tab_.cmdNextChapter, new QPushButton(this));
  steps->addWidget(previous_);
  steps->addWidget(next_);
  layout->addLayout(steps);
  connect(next_, &QPushButton::clicked, this, [this] { run([&] { tab_.next_chapter_click(window_); }); });
  connect(previous_, &QPushButton::clicked, this, [this] { run([&] { tab_.previous_chapter_click(window_); }); });

  // The search controls, with the option group under the words.
  search_ = add_search_box(layout, tab_, [this] { tab_.search_go_click(window_); });
  // The options go into rows 2 and 3 of the grid that add_search_box returned, across two columns,
  // so a change to that grid's rows must be matched here.
  QGridLayout* search = search_.grid;
  search_translation_ = new QRadioButton(to_qt(reader::BibleTab::kSearchTranslation), this);
  search_selected_ = new QRadioButton(to_qt(reader::BibleTab::kSearchAllSelected), this);
  search->addWidget(search_translation_, 2, 0, 1, 2);
  search->addWidget(search_selected_, 3, 0, 1, 2);
  // clicked comes from the user and not from setChecked, so redraw can set these buttons without
  // writing back to optSearch. The two exclude each other because they share a parent.
  connect(search_translation_, &QRadioButton::clicked, this, [this] { tab_.optSearch = 1; });
  connect(search_selected_, &QRadioButton::clicked, this, [this] { tab_.optSearch = 2; });

  // The window asks for controls by their model names (the focus after the tab's click).
  const std::pair<QWidget*, const char*> names[] = {
      {translations_, "lstTranslations"}, {books_, "lstBooks"},       {chapters_, "lstChapters"},
      {old_, "chkOld"},                   {new_, "chkNew"},           {select_all_, "Command2"},
      {clear_all_, "Command3"},           {next_, "cmdNextChapter"},  {previous_, "cmdPreviousChapter"},
      {title_, "lblTitle"},               {writer_, "lblWriter"}};
  for (const auto& [w, name] : names) w->setObjectName(name);

  // Last, because redraw uses the lists and both search options without a null check.
  refresh();
}

void BibleTabView::redraw() {
  fill_list_widget(window_, translations_, tab_.lstTranslations);
  fill_list_widget(window_, books_, tab_.lstBooks);
  fill_list_widget(window_, chapters_, tab_.lstChapters);
  // Any value but 2 shows the first option, so an optSearch of 0 looks the same as 1.
  search_translation_->setChecked(tab_.optSearch != 2);
  search_selected_->setChecked(tab_.optSearch == 2);
}

}  // namespace tessarine::gui
