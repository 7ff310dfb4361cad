#include "gui/images_tab_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/mass_tab_view.h"
#include "gui/qt_text.h"
#include "reader/images_tab.h"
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

std::size_t recno_of(QListWidgetItem* item) { return static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong()); }

}  // namespace

ImagesTabView::ImagesTabView(reader::MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window), tab_(window.images) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  title_ = new QLabel(this);
  title_->setObjectName("lblTitle");
  title_->setStyleSheet("font-weight: bold; color: #640073;");
  writer_ = new QLabel(this);
  writer_->setObjectName("lblWriter");
  for (QLabel* l : {title_, writer_}) {
    l->setWordWrap(true);
    layout->addWidget(l);
  }

  kinds_ = list_widget(this, "lstImageRecType");
  layout->addWidget(kinds_, 1);
  auto* subjects_label = new QLabel(to_qt(tab_.lblSubjects.caption), this);
  QFont bold = subjects_label->font();
  bold.setBold(true);
  subjects_label->setFont(bold);
  layout->addWidget(subjects_label);
  subjects_ = list_widget(this, "lstImageSubject");
  layout->addWidget(subjects_, 3);
  connect(kinds_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.rectype_click(window_, recno); });
  });
  connect(subjects_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.subject_click(window_, recno); });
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

void ImagesTabView::run(const std::function<void()>& work) {
  if (refreshing_) return;
  window_.event(work);
  refresh();
  if (after_event) after_event();
}

void ImagesTabView::refresh() {
  refreshing_ = true;
  title_->setText(to_qt(tab_.lblTitle.caption));
  writer_->setText(to_qt(tab_.lblWriter.caption));
  fill_list_widget(window_, kinds_, tab_.lstImageRecType);
  fill_list_widget(window_, subjects_, tab_.lstImageSubject);
  if (word1_->text() != to_qt(tab_.txtWordtoSearch.text)) word1_->setText(to_qt(tab_.txtWordtoSearch.text));
  if (word2_->text() != to_qt(tab_.txtWordtoSearch2.text)) word2_->setText(to_qt(tab_.txtWordtoSearch2.text));
  go_->setVisible(tab_.cmdSearchGo.visible);
  go_->setEnabled(tab_.cmdSearchGo.enabled);
  refreshing_ = false;
}

}  // namespace tessarine::gui
