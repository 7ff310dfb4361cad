#include "gui/bookmarks_tab_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/bookmarks_tab.h"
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

BookmarksTabView::BookmarksTabView(reader::MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window), tab_(window.bookmarks) {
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

  layout->addWidget(heading(tab_.lblCategories.caption, this));
  categories_ = list_widget(this, "lstCategories");
  layout->addWidget(categories_, 2);
  layout->addWidget(heading(tab_.lblBookmarks.caption, this));
  bookmarks_ = list_widget(this, "lstBookmarks");
  layout->addWidget(bookmarks_, 3);
  connect(categories_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.categories_click(window_, recno); });
  });
  // A bookmark chosen in the list only stands selected.
  connect(bookmarks_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    if (xbase::WorkArea* list = window_.session().find("lstbookmarks"); list && recno >= 1 && recno <= list->reccount())
      list->go(recno);
    tab_.bookmarks_click(window_, recno);
  });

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

  refresh();
}

void BookmarksTabView::run(const std::function<void()>& work) {
  if (refreshing_) return;
  window_.event(work);
  refresh();
  if (after_event) after_event();
}

void BookmarksTabView::fill(QListWidget* widget, const reader::ListBox& list) {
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

void BookmarksTabView::refresh() {
  refreshing_ = true;
  fill(categories_, tab_.lstCategories);
  fill(bookmarks_, tab_.lstBookmarks);
  title_->setText(to_qt(tab_.lblTitle.caption));
  writer_->setText(to_qt(tab_.lblWriter.caption));
  if (word1_->text() != to_qt(tab_.txtWordtoSearch.text)) word1_->setText(to_qt(tab_.txtWordtoSearch.text));
  if (word2_->text() != to_qt(tab_.txtWordtoSearch2.text)) word2_->setText(to_qt(tab_.txtWordtoSearch2.text));
  refreshing_ = false;
}

QWidget* BookmarksTabView::control(const std::string& name) const {
  return findChild<QWidget*>(QString::fromStdString(name));
}

}  // namespace tessarine::gui
