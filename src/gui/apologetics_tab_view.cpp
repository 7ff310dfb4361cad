#include "gui/apologetics_tab_view.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/apologetics_tab.h"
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

QLabel* heading(const std::string& text, QWidget* parent, const char* name) {
  auto* l = new QLabel(to_qt(text), parent);
  l->setObjectName(name);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

std::size_t recno_of(QListWidgetItem* item) { return static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong()); }

}  // namespace

ApologeticsTabView::ApologeticsTabView(reader::MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window), tab_(window.apologetics) {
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

  opt_doctrines_ = new QRadioButton(to_qt(reader::ApologeticsTab::kDoctrinesCaption), this);
  opt_doctrines_->setObjectName("Optiongroup1_1");
  opt_converts_ = new QRadioButton(to_qt(reader::ApologeticsTab::kConvertsCaption), this);
  opt_converts_->setObjectName("Optiongroup1_2");
  layout->addWidget(opt_doctrines_);
  layout->addWidget(opt_converts_);
  connect(opt_doctrines_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::ApologeticsTab::kDoctrines); }); });
  connect(opt_converts_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::ApologeticsTab::kConverts); }); });

  lbl_cats_ = heading(tab_.lblCats.caption, this, "lblCats");
  layout->addWidget(lbl_cats_);
  cats_ = list_widget(this, "lstDoccats");
  layout->addWidget(cats_, 2);
  lbl_docs_ = heading(tab_.lblDocs.caption, this, "lblDocs");
  layout->addWidget(lbl_docs_);
  docs_ = list_widget(this, "lstdocs");
  layout->addWidget(docs_, 3);
  lbl_converts_ = heading(tab_.lblConverts.caption, this, "lblConverts");
  layout->addWidget(lbl_converts_);
  converts_ = list_widget(this, "lstConverts");
  layout->addWidget(converts_, 5);
  connect(cats_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.doccats_click(window_, recno); });
  });
  connect(docs_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.docs_click(window_, recno); });
  });
  connect(converts_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { tab_.converts_click(window_, recno); });
  });
  layout->addStretch(1);
  refresh();
}

void ApologeticsTabView::run(const std::function<void()>& work) {
  if (refreshing_) return;
  window_.event(work);
  refresh();
  if (after_event) after_event();
}

void ApologeticsTabView::fill(QListWidget* widget, const reader::ListBox& list) {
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

void ApologeticsTabView::refresh() {
  refreshing_ = true;
  fill(cats_, tab_.lstDoccats);
  fill(docs_, tab_.lstdocs);
  fill(converts_, tab_.lstConverts);
  title_->setText(to_qt(tab_.lblTitle.caption));
  writer_->setText(to_qt(tab_.lblWriter.caption));
  lbl_cats_->setVisible(tab_.lblCats.visible);
  lbl_docs_->setVisible(tab_.lblDocs.visible);
  lbl_converts_->setVisible(tab_.lblConverts.visible);
  opt_doctrines_->setChecked(tab_.Optiongroup1 != reader::ApologeticsTab::kConverts);
  opt_converts_->setChecked(tab_.Optiongroup1 == reader::ApologeticsTab::kConverts);
  refreshing_ = false;
}

QWidget* ApologeticsTabView::control(const std::string& name) const {
  return findChild<QWidget*>(QString::fromStdString(name));
}

}  // namespace tessarine::gui
