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

BibleTabView::BibleTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.bible) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  title_ = new QLabel(this);
  writer_ = new QLabel(this);
  for (QLabel* l : {title_, writer_}) {
    l->setWordWrap(true);
    l->setStyleSheet("color: #640073;");
  }
  layout->addWidget(title_);
  layout->addWidget(writer_);

  // The fifteen translation boxes in three columns, then the two buttons.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(1);
  auto translation = tab_.translation_boxes();
  for (std::size_t i = 0; i < translation.size(); ++i) {
    auto* box = new QCheckBox(to_qt(translation[i]->box.caption), this);
    boxes_[i] = box;
    box->setObjectName(kBoxNames[i]);
    grid->addWidget(box, static_cast<int>(i / 3), static_cast<int>(i % 3));
    connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
      run([&] {
        tab_.translation_boxes()[i]->box.value = on;
        tab_.translation_box_click(window_);
      });
    });
  }
  layout->addLayout(grid);
  auto* all = new QHBoxLayout;
  select_all_ = new QPushButton(to_qt(tab_.Command2.caption), this);
  clear_all_ = new QPushButton(to_qt(tab_.Command3.caption), this);
  all->addWidget(select_all_);
  all->addWidget(clear_all_);
  layout->addLayout(all);
  connect(select_all_, &QPushButton::clicked, this, [this] { run([&] { tab_.select_all_click(window_); }); });
  connect(clear_all_, &QPushButton::clicked, this, [this] { run([&] { tab_.clear_all_click(window_); }); });

  layout->addWidget(heading(tab_.lblTranslations.caption, this));
  translations_ = list_widget(this);
  layout->addWidget(translations_, 2);

  auto* testaments = new QHBoxLayout;
  old_ = new QCheckBox(to_qt(tab_.chkOld.caption), this);
  new_ = new QCheckBox(to_qt(tab_.chkNew.caption), this);
  testaments->addWidget(old_);
  testaments->addWidget(new_);
  layout->addLayout(testaments);
  connect(old_, &QCheckBox::clicked, this, [this](bool on) {
    run([&] {
      tab_.chkOld.value = on;
      tab_.testament_click(window_);
    });
  });
  connect(new_, &QCheckBox::clicked, this, [this](bool on) {
    run([&] {
      tab_.chkNew.value = on;
      tab_.testament_click(window_);
    });
  });

  layout->addWidget(heading(tab_.lblBooks.caption, this));
  books_ = list_widget(this);
  layout->addWidget(books_, 3);
  layout->addWidget(heading(tab_.lblChapters.caption, this));
  chapters_ = list_widget(this);
  layout->addWidget(chapters_, 3);

  on_row_click(translations_, [this](std::size_t recno) { tab_.translations_click(window_, recno); });
  on_row_click(books_, [this](std::size_t recno) { tab_.books_click(window_, recno); });
  on_row_click(chapters_, [this](std::size_t recno) { tab_.chapters_click(window_, recno); });

  auto* steps = new QHBoxLayout;
  previous_ = new QPushButton(to_qt(tab_.cmdPreviousChapter.caption), this);
  next_ = new QPushButton(to_qt(tab_.cmdNextChapter.caption), this);
  steps->addWidget(previous_);
  steps->addWidget(next_);
  layout->addLayout(steps);
  connect(next_, &QPushButton::clicked, this, [this] { run([&] { tab_.next_chapter_click(window_); }); });
  connect(previous_, &QPushButton::clicked, this, [this] { run([&] { tab_.previous_chapter_click(window_); }); });

  // The search controls.
  auto* search = new QGridLayout;
  search->addWidget(new QLabel(to_qt(tab_.lblWordtoSearch.caption), this), 0, 0);
  word1_ = new QLineEdit(this);
  search->addWidget(word1_, 0, 1);
  search->addWidget(new QLabel(to_qt(tab_.lblWordtoSearch2.caption), this), 1, 0);
  word2_ = new QLineEdit(this);
  search->addWidget(word2_, 1, 1);
  go_ = new QPushButton(to_qt(tab_.cmdSearchGo.caption), this);
  search->addWidget(go_, 0, 2, 2, 1);
  search_translation_ = new QRadioButton(to_qt(reader::BibleTab::kSearchTranslation), this);
  search_selected_ = new QRadioButton(to_qt(reader::BibleTab::kSearchAllSelected), this);
  search->addWidget(search_translation_, 2, 0, 1, 2);
  search->addWidget(search_selected_, 3, 0, 1, 2);
  layout->addLayout(search);
  connect(word1_, &QLineEdit::textEdited, this, [this](const QString& t) { tab_.txtWordtoSearch.text = from_qt(t); });
  connect(word2_, &QLineEdit::textEdited, this, [this](const QString& t) { tab_.txtWordtoSearch2.text = from_qt(t); });
  connect(word1_, &QLineEdit::returnPressed, go_, &QPushButton::click);
  connect(word2_, &QLineEdit::returnPressed, go_, &QPushButton::click);
  connect(go_, &QPushButton::clicked, this, [this] { run([&] { tab_.search_go_click(window_); }); });
  connect(search_translation_, &QRadioButton::clicked, this, [this] { tab_.optSearch = 1; });
  connect(search_selected_, &QRadioButton::clicked, this, [this] { tab_.optSearch = 2; });

  // The window asks for controls by their model names (the focus after the tab's click).
  const std::pair<QWidget*, const char*> names[] = {
      {translations_, "lstTranslations"}, {books_, "lstBooks"},       {chapters_, "lstChapters"},
      {old_, "chkOld"},                   {new_, "chkNew"},           {select_all_, "Command2"},
      {clear_all_, "Command3"},           {next_, "cmdNextChapter"},  {previous_, "cmdPreviousChapter"},
      {word1_, "txtWordtoSearch"},        {word2_, "txtWordtoSearch2"}, {go_, "cmdSearchGo"},
      {title_, "lblTitle"},               {writer_, "lblWriter"}};
  for (const auto& [w, name] : names) w->setObjectName(name);

  refresh();
}

void BibleTabView::refresh() {
  refreshing_ = true;
  fill_list_widget(window_, translations_, tab_.lstTranslations);
  fill_list_widget(window_, books_, tab_.lstBooks);
  fill_list_widget(window_, chapters_, tab_.lstChapters);
  auto translation = tab_.translation_boxes();
  for (std::size_t i = 0; i < translation.size(); ++i) {
    boxes_[i]->setChecked(translation[i]->box.value);
    boxes_[i]->setEnabled(translation[i]->box.enabled);
  }
  old_->setChecked(tab_.chkOld.value);
  new_->setChecked(tab_.chkNew.value);
  next_->setEnabled(tab_.cmdNextChapter.enabled);
  previous_->setEnabled(tab_.cmdPreviousChapter.enabled);
  title_->setText(to_qt(tab_.lblTitle.caption));
  writer_->setText(to_qt(tab_.lblWriter.caption));
  show_text(word1_, tab_.txtWordtoSearch);
  show_text(word2_, tab_.txtWordtoSearch2);
  search_translation_->setChecked(tab_.optSearch != 2);
  search_selected_->setChecked(tab_.optSearch == 2);
  refreshing_ = false;
}

}  // namespace tessarine::gui
