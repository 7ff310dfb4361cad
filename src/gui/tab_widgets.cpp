#include "gui/tab_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/main_window.h"

namespace tessarine::gui {

void Binder::bind(reader::Label& model, QLabel* widget) { labels_.push_back({&model, widget}); }

void Binder::bind(reader::Button& model, QPushButton* widget) { buttons_.push_back({&model, widget}); }

void Binder::bind(reader::CheckBox& model, QCheckBox* widget) {
  reader::CheckBox* m = &model;
  // Clicks only: the code sets boxes itself, and that is no click.
  QObject::connect(widget, &QCheckBox::clicked, widget, [m](bool on) { m->value = on; });
  checks_.push_back({&model, widget});
}

void Binder::bind(reader::TextBox& model, QLineEdit* widget) {
  reader::TextBox* m = &model;
  QObject::connect(widget, &QLineEdit::textEdited, widget, [m](const QString& t) { m->text = from_qt(t); });
  texts_.push_back({&model, widget});
}

void Binder::draw() const {
  for (const auto& [m, w] : labels_) {
    w->setText(to_qt(m->caption));
    w->setVisible(m->visible);
  }
  for (const auto& [m, w] : buttons_) {
    QString c = to_qt(m->caption);
    // Keep a button's access key: its text differs from the caption by the "&" alone.
    if (w->text().remove('&') != c) w->setText(c);
    w->setVisible(m->visible);
    w->setEnabled(m->enabled);
  }
  for (const auto& [m, w] : checks_) {
    QSignalBlocker block(w);
    w->setText(to_qt(m->caption));
    w->setChecked(m->value);
    w->setVisible(m->visible);
    w->setEnabled(m->enabled);
  }
  for (const auto& [m, w] : texts_) {
    QSignalBlocker block(w);
    if (from_qt(w->text()) != m->text) w->setText(to_qt(m->text));
    w->setVisible(m->visible);
    w->setEnabled(m->enabled);
  }
}

TabView::TabView(reader::MainWindow& window, QWidget* parent) : QWidget(parent), window_(window) {}

void TabView::refresh() {
  refreshing_ = true;
  binder_.draw();
  redraw();
  refreshing_ = false;
}

QWidget* TabView::control(const std::string& name) const { return findChild<QWidget*>(QString::fromStdString(name)); }

void TabView::run(const std::function<void()>& work) {
  if (refreshing_) return;
  window_.event(work);
  refresh();
  if (after_event) after_event();
}

void TabView::on_row_click(QListWidget* list, std::function<void(std::size_t)> click) {
  connect(list, &QListWidget::itemClicked, this, [this, click = std::move(click)](QListWidgetItem* item) {
    if (!item) return;
    const std::size_t recno = recno_of(item);
    run([&click, recno] { click(recno); });
  });
}

QListWidget* list_widget(QWidget* parent, const char* name) {
  auto* w = new QListWidget(parent);
  if (name) w->setObjectName(name);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  w->setUniformItemSizes(true);
  return w;
}

QLabel* heading(const std::string& text, QWidget* parent, const char* name) {
  auto* l = new QLabel(to_qt(text), parent);
  if (name) l->setObjectName(name);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

std::size_t recno_of(const QListWidgetItem* item) {
  return static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong());
}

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

TitleLabels add_title_labels(QWidget* parent, QVBoxLayout* layout) {
  TitleLabels labels;
  labels.title = new QLabel(parent);
  labels.title->setObjectName("lblTitle");
  labels.title->setStyleSheet("font-weight: bold; color: #640073;");
  labels.writer = new QLabel(parent);
  labels.writer->setObjectName("lblWriter");
  for (QLabel* l : {labels.title, labels.writer}) {
    l->setWordWrap(true);
    layout->addWidget(l);
  }
  return labels;
}

void TitleLabels::show(const reader::Label& title_model, const reader::Label& writer_model) const {
  title->setText(to_qt(title_model.caption));
  writer->setText(to_qt(writer_model.caption));
}

SearchBox add_search_box(QWidget* parent, QVBoxLayout* layout, const reader::Label& caption1,
                         const reader::Label& caption2, const reader::Button& go, reader::TextBox& word1,
                         reader::TextBox& word2, std::function<void()> go_click) {
  SearchBox box;
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(to_qt(caption1.caption), parent), 0, 0);
  box.word1 = new QLineEdit(parent);
  box.word1->setObjectName("txtWordtoSearch");
  grid->addWidget(box.word1, 0, 1);
  grid->addWidget(new QLabel(to_qt(caption2.caption), parent), 1, 0);
  box.word2 = new QLineEdit(parent);
  box.word2->setObjectName("txtWordtoSearch2");
  grid->addWidget(box.word2, 1, 1);
  box.go = new QPushButton(to_qt(go.caption), parent);
  box.go->setObjectName("cmdSearchGo");
  box.go->setAutoDefault(false);
  grid->addWidget(box.go, 0, 2, 2, 1);
  layout->addLayout(grid);
  reader::TextBox* w1 = &word1;
  reader::TextBox* w2 = &word2;
  QObject::connect(box.word1, &QLineEdit::textEdited, parent, [w1](const QString& t) { w1->text = from_qt(t); });
  QObject::connect(box.word2, &QLineEdit::textEdited, parent, [w2](const QString& t) { w2->text = from_qt(t); });
  QObject::connect(box.word1, &QLineEdit::returnPressed, box.go, &QPushButton::click);
  QObject::connect(box.word2, &QLineEdit::returnPressed, box.go, &QPushButton::click);
  QObject::connect(box.go, &QPushButton::clicked, parent, [go_click = std::move(go_click)] { go_click(); });
  return box;
}

void SearchBox::show(const reader::TextBox& word1_model, const reader::TextBox& word2_model) const {
  show_text(word1, word1_model);
  show_text(word2, word2_model);
}

void show_text(QLineEdit* widget, const reader::TextBox& model) {
  if (widget->text() != to_qt(model.text)) widget->setText(to_qt(model.text));
}

}  // namespace tessarine::gui
