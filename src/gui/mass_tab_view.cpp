#include "gui/mass_tab_view.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/main_window.h"

namespace tessarine::gui {

namespace {

QLabel* heading(const std::string& text, QWidget* parent) {
  auto* l = new QLabel(to_qt(text), parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QListWidget* list_widget(QWidget* parent, const char* name) {
  auto* w = new QListWidget(parent);
  w->setObjectName(name);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setUniformItemSizes(true);
  return w;
}

std::size_t recno_of(QListWidgetItem* item) { return static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong()); }

}  // namespace

void fill_list_widget(reader::MainWindow& window, QListWidget* widget, const reader::ListBox& list) {
  QSignalBlocker block(widget);
  widget->clear();
  const std::size_t selected = reader::list_selection(window.session(), list);
  for (const reader::ListRow& row : reader::list_rows(window.session(), list)) {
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

MassTabView::MassTabView(reader::MainWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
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
  layout->addWidget(heading(window_.mass.lblMass.caption, this));
  parts_ = list_widget(this, "lstMass");
  layout->addWidget(parts_, 1);
  connect(parts_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { window_.mass.mass_click(window_, recno); });
  });
  refresh();
}

void MassTabView::run(const std::function<void()>& work) {
  if (refreshing_) return;
  window_.event(work);
  refresh();
  if (after_event) after_event();
}

void MassTabView::refresh() {
  refreshing_ = true;
  title_->setText(to_qt(window_.mass.lblTitle.caption));
  writer_->setText(to_qt(window_.mass.lblWriter.caption));
  fill_list_widget(window_, parts_, window_.mass.lstMass);
  refreshing_ = false;
}

TutorialsTabView::TutorialsTabView(reader::MainWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(heading(window_.tutorials.lblVideos.caption, this));
  videos_ = list_widget(this, "lstVideos");
  layout->addWidget(videos_, 1);
  connect(videos_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([this, recno] { window_.tutorials.videos_click(window_, recno); });
  });
  refresh();
}

void TutorialsTabView::run(const std::function<void()>& work) {
  if (refreshing_) return;
  window_.event(work);
  refresh();
  if (after_event) after_event();
}

void TutorialsTabView::refresh() {
  refreshing_ = true;
  fill_list_widget(window_, videos_, window_.tutorials.lstVideos);
  refreshing_ = false;
}

}  // namespace tessarine::gui
