/*
 * Draws the reader's control models on Qt widgets and carries the user's input back into them.
 * Typing and ticks go straight into the models through connections made in the binder, while a
 * click goes through run(), which does the work, redraws the tab and then calls after_event. A
 * redraw draws the bound pairs first and the view's own redraw() second, with refreshing_ set so
 * that signals raised on the way start no new event. List rows carry their record number in
 * Qt::UserRole, written when a list is filled and read back on a click.
 */
#include "gui/tab_widgets.h"

#include <algorithm>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/main_window.h"

namespace tessarine::gui {

OneLineLabel::OneLineLabel(QWidget* parent) : QLabel(parent) {
  setWordWrap(false);
  // Its width is the layout's to give; a long text neither widens the tab nor adds a line.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void OneLineLabel::set_whole_text(const QString& text) {
  if (text == whole_) return;
  whole_ = text;
  fit();
}

// Measures whole_ and not the shown text; otherwise each shortening would lower the hint and the
// label could not grow back. The height comes from the font alone, so an empty text still takes
// one line.
QSize OneLineLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  const int frame = 2 * (frameWidth() + margin());
  return {fontMetrics().horizontalAdvance(whole_) + m.left() + m.right() + frame,
          fontMetrics().height() + m.top() + m.bottom() + frame};
}

QSize OneLineLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void OneLineLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  fit();
}

void OneLineLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // A style sheet's bold font arrives after construction and takes more room.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    updateGeometry();
    fit();
  }
}

// Shortens from whole_ each time, so a wider label gets its words back. Margins wider than the
// label would give a negative width, hence the floor of 0.
void OneLineLabel::fit() {
  const QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, std::max(0, contentsRect().width()));
  if (QLabel::text() != shown) QLabel::setText(shown);
  setToolTip(shown == whole_ ? QString() : whole_);
}

// The binder keeps plain pointers and owns neither side: model and widget must both outlive the
// last draw().
void Binder::bind(reader::Label& model, QLabel* widget) { labels_.push_back({&model, widget}); }

void Binder::bind(reader::Button& model, QPushButton* widget) { buttons_.push_back({&model, widget}); }

void Binder::bind(reader::CheckBox& model, QCheckBox* widget) {
  // The handler needs a pointer, since capturing the model by value would write the tick into a
  // copy.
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
    // QLabel::setText is not virtual and would bypass whole_, losing the shortening and the
    // tooltip.
    if (auto* one = dynamic_cast<OneLineLabel*>(w))
      one->set_whole_text(to_qt(m->caption));
    else
      w->setText(to_qt(m->caption));
    w->setVisible(m->visible);
  }
  for (const auto& [m, w] : buttons_) {
    // With "&Go" on the widget and "Go" in the model, the texts match and the access key stays; a
    // caption of "Stop" replaces the text, key included.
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
    // Setting even an equal text would move the cursor to the end and drop the selection while the
    // user types.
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

// Searches the object names of all descendants; null when none has this name, so a builder must
// name its widgets.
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
    // Read before run(), whose redraw may refill the list and delete the item.
    const std::size_t recno = recno_of(item);
    run([&click, recno] { click(recno); });
  });
}

QListWidget* list_widget(QWidget* parent, const char* name) {
  auto* w = new QListWidget(parent);
  if (name) w->setObjectName(name);
  w->setSelectionMode(QAbstractItemView::SingleSelection);
  // Lets Qt measure one row for all, which holds only while rows have the same height.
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

// Rows are matched by record number, not position: with records 3, 8 and 12 and 8 selected, the
// second row becomes current. A number that no row has leaves no row current.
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

QLabel* TabView::heading(reader::Label& model, const char* name) {
  // The qualifier is needed because this member hides the free function of the same name.
  QLabel* l = gui::heading(model.caption, this, name);
  return bind(model, l);
}

TitleLabels TabView::add_title_labels(QVBoxLayout* layout, reader::TabLabels& labels) {
  TitleLabels out;
  out.title = bind(labels.lblTitle, new OneLineLabel(this));
  out.title->setObjectName("lblTitle");
  out.title->setStyleSheet("font-weight: bold; color: #640073;");
  out.writer = bind(labels.lblWriter, new OneLineLabel(this));
  out.writer->setObjectName("lblWriter");
  for (QLabel* l : {out.title, out.writer}) layout->addWidget(l);
  return out;
}

SearchBox TabView::add_search_box(QVBoxLayout* layout, reader::SearchControls& controls,
                                  std::function<void()> go_click) {
  SearchBox box;
  box.grid = new QGridLayout;
  auto* caption1 = bind(controls.lblWordtoSearch, new QLabel(this));
  caption1->setObjectName("lblWordtoSearch");
  box.grid->addWidget(caption1, 0, 0);
  box.word1 = bind(controls.txtWordtoSearch, new QLineEdit(this));
  box.word1->setObjectName("txtWordtoSearch");
  box.grid->addWidget(box.word1, 0, 1);
  auto* caption2 = bind(controls.lblWordtoSearch2, new QLabel(this));
  caption2->setObjectName("lblWordtoSearch2");
  box.grid->addWidget(caption2, 1, 0);
  box.word2 = bind(controls.txtWordtoSearch2, new QLineEdit(this));
  box.word2->setObjectName("txtWordtoSearch2");
  box.grid->addWidget(box.word2, 1, 1);
  box.go = bind(controls.cmdSearchGo, new QPushButton(this));
  box.go->setObjectName("cmdSearchGo");
  box.go->setAutoDefault(false);
  // Go spans rows 0 and 1 in column 2, so rows a view adds start at 2.
  box.grid->addWidget(box.go, 0, 2, 2, 1);
  layout->addLayout(box.grid);
  // click() does nothing on a disabled button, so Enter obeys the model's enabled state as the
  // mouse does.
  connect(box.word1, &QLineEdit::returnPressed, box.go, &QPushButton::click);
  connect(box.word2, &QLineEdit::returnPressed, box.go, &QPushButton::click);
  connect(box.go, &QPushButton::clicked, this, [this, go_click = std::move(go_click)] { run(go_click); });
  return box;
}

}  // namespace tessarine::gui
