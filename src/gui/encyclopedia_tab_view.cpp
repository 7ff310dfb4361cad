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

EncyclopediaTabView::EncyclopediaTabView(reader::MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window), tab_(window.encyclopedia) {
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

  layout->addWidget(heading(tab_.lblEncy.caption, this));
  ranges_ = list_widget(this, "lstEncy");
  layout->addWidget(ranges_, 2);
  layout->addWidget(heading(tab_.lblTopics.caption, this));
  topics_ = list_widget(this, "lstTopics");
  layout->addWidget(topics_, 3);
  connect(ranges_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.ency_click(window_, recno); });
  });
  connect(topics_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.topics_click(window_, recno); });
  });

  auto* steps = new QHBoxLayout;
  previous_ = new QPushButton(to_qt(tab_.cmdPreviousChapter.caption), this);
  previous_->setObjectName("cmdPreviousChapter");
  next_ = new QPushButton(to_qt(tab_.cmdNextChapter.caption), this);
  next_->setObjectName("cmdNextChapter");
  contents_ = new QPushButton(to_qt(tab_.cmdTableofContents.caption), this);
  contents_->setObjectName("cmdTableofContents");
  for (QPushButton* b : {previous_, next_, contents_}) {
    b->setAutoDefault(false);
    steps->addWidget(b);
  }
  layout->addLayout(steps);
  connect(previous_, &QPushButton::clicked, this, [this] { run([this] { tab_.previous_chapter_click(window_); }); });
  connect(next_, &QPushButton::clicked, this, [this] { run([this] { tab_.next_chapter_click(window_); }); });
  connect(contents_, &QPushButton::clicked, this, [this] { run([this] { tab_.table_of_contents_click(window_); }); });

  // The search: the option group decides what Go does.
  auto* options = new QHBoxLayout;
  search_topics_ = new QRadioButton(to_qt(reader::EncyclopediaTab::kSearchTopicsCaption), this);
  search_topics_->setObjectName("Optiongroup1_1");
  search_text_ = new QRadioButton(to_qt(reader::EncyclopediaTab::kSearchTextCaption), this);
  search_text_->setObjectName("Optiongroup1_2");
  options->addWidget(search_topics_);
  options->addWidget(search_text_);
  options->addStretch(1);
  layout->addLayout(options);
  connect(search_topics_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::EncyclopediaTab::kSearchTopics); }); });
  connect(search_text_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::EncyclopediaTab::kSearchText); }); });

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

void EncyclopediaTabView::run(const std::function<void()>& work) {
  if (refreshing_) return;
  window_.event(work);
  refresh();
  if (after_event) after_event();
}

void EncyclopediaTabView::fill(QListWidget* widget, const reader::ListBox& list) {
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

void EncyclopediaTabView::refresh() {
  refreshing_ = true;
  fill(ranges_, tab_.lstEncy);
  fill(topics_, tab_.lstTopics);
  title_->setText(to_qt(tab_.lblTitle.caption));
  writer_->setText(to_qt(tab_.lblWriter.caption));
  for (auto [model, widget] : {std::pair{&tab_.cmdPreviousChapter, previous_}, std::pair{&tab_.cmdNextChapter, next_},
                               std::pair{&tab_.cmdTableofContents, contents_}, std::pair{&tab_.cmdSearchGo, go_}}) {
    widget->setVisible(model->visible);
    widget->setEnabled(model->enabled);
  }
  if (word1_->text() != to_qt(tab_.txtWordtoSearch.text)) word1_->setText(to_qt(tab_.txtWordtoSearch.text));
  if (word2_->text() != to_qt(tab_.txtWordtoSearch2.text)) word2_->setText(to_qt(tab_.txtWordtoSearch2.text));
  search_topics_->setChecked(tab_.Optiongroup1 != reader::EncyclopediaTab::kSearchText);
  search_text_->setChecked(tab_.Optiongroup1 == reader::EncyclopediaTab::kSearchText);
  refreshing_ = false;
}

QWidget* EncyclopediaTabView::control(const std::string& name) const {
  return findChild<QWidget*>(QString::fromStdString(name));
}

}  // namespace tessarine::gui
