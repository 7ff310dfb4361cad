/*
 * Builds the tab's column of widgets over the window's writings model and sends what the user does
 * back to it. The constructor creates each widget, ties it to its model object and connects its
 * handler; redraw() later refills the two lists from the model. Clicks on the buttons and boxes
 * made by the helpers go through run(), while keys pressed in the writers list meet eventFilter()
 * before the list sees them. The view holds the model by reference, so the window must outlive its
 * use here.
 */
#include "gui/writings_tab_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "reader/main_window.h"
#include "reader/search_tabs.h"
#include "reader/writings_tab.h"

namespace tessarine::gui {

WritingsTabView::WritingsTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.writings) {
  auto& t = tab_;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 6, 6, 6);
  v->setSpacing(3);

  v->addWidget(label(t.lblWriters, "lblWriters"));
  writers_ = new QListWidget(this);
  writers_->setObjectName("lstWriters");
  writers_->setMinimumHeight(150);
  // Without this the writers list's keys would never reach eventFilter(). The writings list has no
  // filter, so its keys get Qt's own handling.
  writers_->installEventFilter(this);
  on_row_click(writers_, [this](std::size_t recno) { tab_.writers_click(window_, recno); });
  // Stretch 3 here, 2 for the writings list and 1 for the blank at the bottom: spare height is
  // shared out in about that proportion.
  v->addWidget(writers_, 3);

  v->addWidget(label(t.Label2, "Label2"));
  writings_ = new QListWidget(this);
  writings_->setObjectName("lstWritings");
  writings_->setMinimumHeight(90);
  on_row_click(writings_, [this](std::size_t recno) { tab_.writings_click(window_, recno); });
  v->addWidget(writings_, 2);

  v->addWidget(label(t.lblSearchAllWritings, "lblSearchAllWritings"));
  auto* boxes = new QGridLayout;
  boxes->setVerticalSpacing(1);
  struct Box {
    reader::CheckBox* model;
    const char* name;
  } all[] = {{&t.chkFathers, "chkFathers"},     {&t.chkDoctors, "chkDoctors"},   {&t.chkClassics, "chkClassics"},
             {&t.chkCouncils, "chkCouncils"},   {&t.chkPopes, "chkPopes"},       {&t.chkSaints, "chkSaints"},
             {&t.chkOther, "chkOther"},         {&t.chkNonChristian, "chkNonChristian"},
             {&t.chkCanon, "chkCanon"},         {&t.chkCCC, "chkCCC"},           {&t.chkVelmorant, "chkVelmorant"},
             {&t.chkDravik, "chkDravik"}};
  int i = 0;
  for (const Box& b : all) {
    // Two boxes to a row: the fifth, chkPopes, has i = 4 and lands in row 2, column 0. They share
    // one handler that is not told which box was clicked, so it has to work from the models'
    // state.
    boxes->addWidget(check(*b.model, b.name, [this] { tab_.box_click(window_); }), i / 2, i % 2);
    ++i;
  }
  v->addLayout(boxes);

  auto* row1 = new QGridLayout;
  row1->addWidget(button(t.Command1, "Command1", [this] { tab_.sort_click(window_); }), 0, 0);
  row1->addWidget(button(t.Command2, "Command2", [this] { tab_.select_all_click(window_); }), 0, 1);
  row1->addWidget(button(t.Command3, "Command3", [this] { tab_.clear_all_click(window_); }), 1, 0);
  row1->addWidget(button(t.Command4, "Command4", [this] { tab_.mode_click(window_); }), 1, 1);
  v->addLayout(row1);

  // The title and writer of the page on show, one line each: the buttons under them stay put.
  for (reader::Label* model : {&t.lblTitle, &t.lblWriter}) {
    // The loop runs over pointers into the model, so comparing with &t.lblTitle is what tells the
    // title from the writer below.
    auto* l = bind(*model, new OneLineLabel(this));
    l->setObjectName(model == &t.lblTitle ? "lblTitle" : "lblWriter");
    if (model == &t.lblTitle) l->setStyleSheet("font-weight: bold; color: #640073;");
    v->addWidget(l);
  }
  auto* row2 = new QHBoxLayout;
  row2->addWidget(button(t.cmdPreviousChapter, "cmdPreviousChapter", [this] { window_.previous_chapter_click(); }));
  row2->addWidget(button(t.cmdNextChapter, "cmdNextChapter", [this] { window_.next_chapter_click(); }));
  row2->addWidget(button(t.cmdTableofContents, "cmdTableofContents", [this] { window_.table_of_contents_click(); }));
  v->addLayout(row2);

  v->addWidget(label(t.lblSearchWords, "lblSearchWords"));
  auto* what = new QGridLayout;
  // A click on one of the four boxes below puts the keyboard back in the search field, which is
  // found by its name.
  auto focus_search = [this] { window_.focus("txtWordtoSearch"); };
  what->addWidget(check(t.chkAuthorName, "chkAuthorName", focus_search), 0, 0);
  what->addWidget(check(t.chkWritingText, "chkWritingText", focus_search), 0, 1);
  what->addWidget(check(t.chkBookTitle, "chkBookTitle", focus_search), 1, 0);
  what->addWidget(check(t.chkChapterTitle, "chkChapterTitle", focus_search), 1, 1);
  v->addLayout(what);

  add_search_box(v, t, [this] { tab_.search_go_click(window_); });
  auto* scope = new QHBoxLayout;
  scope->addWidget(check(t.chkThisWriting, "chkThisWriting", [this] { reader::this_writing_changed(window_); }));
  scope->addWidget(check(t.chkAllWritings, "chkAllWritings", [this] { reader::all_writings_changed(window_); }));
  scope->addStretch(1);
  v->addLayout(scope);
  v->addStretch(1);
  // Kept last: redraw() fills both lists, so they must exist before anything can lead to it.
  refresh();
}

QLabel* WritingsTabView::label(reader::Label& model, const char* name) {
  auto* w = new QLabel(this);
  w->setObjectName(name);
  w->setWordWrap(true);
  return bind(model, w);
}

QPushButton* WritingsTabView::button(reader::Button& model, const char* name, std::function<void()> click) {
  auto* w = new QPushButton(this);
  w->setObjectName(name);
  // In a dialog an auto-default button can answer Enter; switched off, Enter pressed elsewhere
  // does not set it off.
  w->setAutoDefault(false);
  connect(w, &QPushButton::clicked, this, [this, click = std::move(click)] { run(click); });
  return bind(model, w);
}

QCheckBox* WritingsTabView::check(reader::CheckBox& model, const char* name, std::function<void()> click) {
  auto* w = bind(model, new QCheckBox(this));
  w->setObjectName(name);
  // clicked, unlike toggled, is not emitted by setChecked(), so a box that the program ticks
  // itself does not run the handler.
  connect(w, &QCheckBox::clicked, this, [this, click = std::move(click)] { run(click); });
  return w;
}

void WritingsTabView::redraw() {
  fill_list_widget(window_, writers_, tab_.lstWriters);
  fill_list_widget(window_, writings_, tab_.lstWritings);
}

// True means the key is used up here, false lets the list handle it. Only Up, Down and single
// printable ASCII characters are taken: "m" gives 109, while "é" or Page Down leaves the code at
// 0.
bool WritingsTabView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == writers_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    int code = 0;
    if (key->key() == Qt::Key_Down)
      code = reader::kKeyDown;
    else if (key->key() == Qt::Key_Up)
      code = reader::kKeyUp;
    else if (key->text().size() == 1 && key->text()[0].unicode() >= 32 && key->text()[0].unicode() < 127)
      code = key->text()[0].unicode();
    if (code == 0) return false;
    if (window_.sortby1 != "A") {
      // In year order the handler only leaves search-all mode; the list moves by itself, and
      // the row it moves to is chosen as a click would choose it.
      run([this, code] { tab_.writers_key(window_, code); });
      // Read after the key handler has run and before the list moves, so only the list's own move
      // counts: Up on row 0 stays at 0 and chooses nothing.
      const int before = writers_->currentRow();
      // event() is protected in the widget classes, hence the cast; the virtual call still reaches
      // the list. Sending the event instead would come back to this filter without end.
      static_cast<QObject*>(writers_)->event(event);  // the list itself, past this filter
      if (QListWidgetItem* item = writers_->currentItem(); item && writers_->currentRow() != before) {
        // The number is taken out of the item first, as the item would not survive a refill of the
        // list during the click.
        const std::size_t recno = recno_of(item);
        run([this, recno] { tab_.writers_click(window_, recno); });
      }
      // The list has already had this key; returning false would give it a second time and move
      // two rows.
      return true;
    }
    // The key handler picks the writer and the list shows its choice.
    run([this, code] { tab_.writers_key(window_, code); });
    return true;
  }
  return TabView::eventFilter(watched, event);
}

}  // namespace tessarine::gui
