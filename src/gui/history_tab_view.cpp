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

namespace {

QListWidget* list_widget(QWidget* parent, const char* name) {
  auto* w = new QListWidget(parent);
  w->setObjectName(name);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setUniformItemSizes(true);
  return w;
}

QLabel* heading(const std::string& text, QWidget* parent) {
  auto* l = new QLabel(to_qt(text), parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

std::size_t recno_of(QListWidgetItem* item) { return static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong()); }

}  // namespace

HistoryTabView::HistoryTabView(reader::MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window), tab_(window.history) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  title_ = new QLabel(this);
  title_->setObjectName("lblTitle");
  title_->setStyleSheet("font-weight: bold; color: #640073;");
  writer_ = new QLabel(this);
  writer_->setObjectName("lblWriter");
  for (QLabel* l : {title_, writer_}) l->setWordWrap(true);
  layout->addWidget(title_);
  layout->addWidget(writer_);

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
  connect(periods_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.hist_click(window_, recno); });
  });
  connect(events_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.events_click(window_, recno); });
  });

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

  auto* search = new QGridLayout;
  search->addWidget(new QLabel(to_qt(tab_.lblWordtoSearch.caption), this), 0, 0);
  word1_ = new QLineEdit(this);
  word1_->setObjectName("txtWordtoSearch");
  search->addWidget(word1_, 0, 1);
  search->addWidget(new QLabel(to_qt(tab_.lblWordtoSearch2.caption), this), 1, 0);
  word2_ = new QLineEdit(this);
  word2_->setObjectName("txtWordtoSearch2");
  search->addWidget(word2_, 1, 1);
  go_ = new QPushButton(to_qt(tab_.cmdSearchGo.caption), this);
  go_->setObjectName("cmdSearchGo");
  go_->setAutoDefault(false);
  search->addWidget(go_, 0, 2, 2, 1);
  layout->addLayout(search);
  connect(word1_, &QLineEdit::textEdited, this, [this](const QString& t) { tab_.txtWordtoSearch.text = from_qt(t); });
  connect(word2_, &QLineEdit::textEdited, this, [this](const QString& t) { tab_.txtWordtoSearch2.text = from_qt(t); });
  connect(word1_, &QLineEdit::returnPressed, go_, &QPushButton::click);
  connect(word2_, &QLineEdit::returnPressed, go_, &QPushButton::click);
  connect(go_, &QPushButton::clicked, this, [this] { run([this] { tab_.search_go_click(window_); }); });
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

void HistoryTabView::run(const std::function<void()>& work) {
  if (refreshing_) return;
  window_.event(work);
  refresh();
  if (after_event) after_event();
}

void HistoryTabView::fill(QListWidget* widget, const reader::ListBox& list) {
  QSignalBlocker block(widget);
  widget->clear();
  const std::size_t selected = reader::list_selection(window_.session(), list);
  for (const reader::ListRow& row : reader::list_rows(window_.session(), list)) {
    auto* item = new QListWidgetItem(to_qt(row.text), widget);
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(row.recno));
    if (row.recno == selected) {
      widget->setCurrentItem(item);
      widget->scrollToItem(item);
    }
  }
  widget->setVisible(list.visible);
  widget->setEnabled(list.enabled);
}

void HistoryTabView::refresh() {
  refreshing_ = true;
  fill(periods_, tab_.lstHist);
  fill(events_, tab_.lstEvents);
  title_->setText(to_qt(tab_.lblTitle.caption));
  writer_->setText(to_qt(tab_.lblWriter.caption));
  for (auto [model, widget] : {std::pair{&tab_.chkOther, century_}, std::pair{&tab_.chkPopes, popes_},
                               std::pair{&tab_.chkCouncils, councils_}}) {
    QSignalBlocker block(widget);
    widget->setChecked(model->value);
    widget->setVisible(model->visible);
    widget->setEnabled(model->enabled);
  }
  for (auto [model, widget] : {std::pair{&tab_.cmdPreviousChapter, previous_}, std::pair{&tab_.cmdNextChapter, next_},
                               std::pair{&tab_.cmdSearchGo, go_}}) {
    widget->setVisible(model->visible);
    widget->setEnabled(model->enabled);
  }
  if (word1_->text() != to_qt(tab_.txtWordtoSearch.text)) word1_->setText(to_qt(tab_.txtWordtoSearch.text));
  if (word2_->text() != to_qt(tab_.txtWordtoSearch2.text)) word2_->setText(to_qt(tab_.txtWordtoSearch2.text));
  search_headings_->setChecked(tab_.Optiongroup1 != reader::HistoryTab::kSearchText);
  search_text_->setChecked(tab_.Optiongroup1 == reader::HistoryTab::kSearchText);
  refreshing_ = false;
}

}  // namespace tessarine::gui
