// The windows as a person uses them, over a copy of the sample library: mouse clicks and key
// presses sent to the real widgets, and checks of what a person then sees (the page's text, the
// current tab and list row, the texts of message boxes). Every step leaves a screenshot in
// build/screenshots/acceptance/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/bible_tab_view.h"
#include "reader/apologetics_tab.h"
#include "gui/writings_tab_view.h"
#include "gui/front_end.h"
#include "gui/nav_search_view.h"
#include "gui/navigator_windows.h"
#include "gui/qt_text.h"
#include "gui_support.h"
#include "navigator/navigator_entry.h"
#include "platform/page_engine.h"
#include "startup/preload.h"
#include "support/fixture.h"
#include "support/loopback_server.h"
#include "xbase/text.h"

namespace tessarine::gui::testing {
namespace {

namespace fs = std::filesystem;

// The reader's window as the program opens it: after the start-up has built its work tables.
class Harness : public ReaderHarness<QtUi> {
 public:
  explicit Harness(ReaderOptions options = {}) : ReaderHarness<QtUi>(with_start(std::move(options))) {}

 private:
  static ReaderOptions with_start(ReaderOptions options) {
    options.make_cache = true;
    options.before_window = [](common::Env& env) { startup::preload(env); };
    return options;
  }
};

bool library_built() { return !sample_library().empty(); }

// A picture of the window under screenshots/acceptance/.
void step(QWidget& w, const std::string& name) {
  fs::path folder = fs::path(TESSARINE_BINARY_DIR) / "screenshots" / "acceptance";
  fs::create_directories(folder);
  settle(400);
  EXPECT_TRUE(w.grab().save(path_to_qt(folder / (name + ".png")))) << name;
}

void click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Clicks the list's row whose text begins with `text`, where a person would click it.
bool click_row(QListWidget* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith(text)) {
      list->scrollToItem(list->item(i));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
      return true;
    }
  return false;
}

void click_tab(Harness& h, int index) {
  QTabBar* bar = h.view.tabs()->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// The text a person reads in the page on show.
QString page_text(Harness& h) { return js(h.browser, "document.body ? document.body.innerText : ''"); }

// Clicks with the mouse, where a person would, the element of the page that the script
// expression `element` gives: scrolled into view first, at its middle. False when the page has
// no such element.
bool click_in_page(Harness& h, const QString& element) {
  const QString at = js(h.browser, QString("(function () { var e = %1; if (!e) return '';"
                                           " e.scrollIntoView({block: 'center'});"
                                           " var r = e.getBoundingClientRect();"
                                           " return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })()")
                                       .arg(element));
  const QStringList xy = at.split(',');
  if (xy.size() != 2) return false;
  QWidget* page = h.browser.view()->focusProxy() ? h.browser.view()->focusProxy() : h.browser.view();
  const QPoint point(xy[0].toInt(), xy[1].toInt());
  // The scrolled page is drawn, and the mouse comes to the place, before it presses.
  settle(60);
  QTest::mouseMove(page, point);
  QTest::mouseClick(page, Qt::LeftButton, {}, point, 20);
  return true;
}

// Runs `act` on the next turns of the event loop until it returns true (inside modal loops).
void later(std::function<bool()> act) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (act()) timer->deleteLater();
  });
  timer->start();
}

// The button of the message box on show that a person would press, and the box's text.
bool answer_box(QString& text) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) return false;
  text = box->text();
  QAbstractButton* b = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton()) : box->buttons().value(0);
  QTest::mouseClick(b, Qt::LeftButton);
  return true;
}

// Answers every message box that comes while it lives, as a person pressing its default
// button, and keeps the boxes' texts.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QString t;
      if (answer_box(t)) texts << t;
    });
    timer_.start();
  }
  QStringList texts;

 private:
  QTimer timer_;
};

// The save dialog on show answered as a person does: the file's name, then Save.
bool answer_save_dialog(const fs::path& file, const std::string& shot = "") {
  auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (!files) return false;
  // The name set whole (typing it letter by letter opens the dialog's completer, which then
  // takes the keys), and the dialog's Save button clicked.
  auto* name = files->findChild<QLineEdit*>("fileNameEdit");
  auto* buttons = files->findChild<QDialogButtonBox*>("buttonBox");
  if (!name || !buttons) return false;
  name->setText(path_to_qt(file));
  QPushButton* save = nullptr;
  for (QAbstractButton* b : buttons->buttons())
    if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) save = qobject_cast<QPushButton*>(b);
  if (!save || !save->isEnabled()) return false;
  if (!shot.empty()) step(*files, shot);
  QTest::mouseClick(save, Qt::LeftButton);
  return true;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every label whole: inside the bar, at least as wide as its text, and no scroll arrows.
void expect_tab_labels_whole(Harness& h, const std::string& size) {
  QTabBar* bar = h.view.tabs()->tabBar();
  ASSERT_EQ(bar->count(), 11);
  for (int i = 0; i < bar->count(); ++i) {
    const QRect r = bar->tabRect(i);
    EXPECT_TRUE(bar->rect().contains(r)) << size << ": " << bar->tabText(i).toStdString() << " is cut off";
    EXPECT_GE(r.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i))) << size << ": " << bar->tabText(i).toStdString();
  }
  for (auto* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible()) << size << ": scroll arrows";
  EXPECT_GT(h.browser.view()->width(), h.view.width() / 3) << size << ": the page keeps the rest";
}

TEST(Acceptance, EveryTabWholeAndFilledByAClick) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  expect_tab_labels_whole(h, "default size");
  step(h.view, "tabs_default");
  h.view.resize(1280, 800);
  settle(200);
  expect_tab_labels_whole(h, "1280x800");
  step(h.view, "tabs_1280x800");

  // Each tab in turn, clicked on its label: it comes to the front and the page shows something.
  for (int i = 1; i < 11; ++i) {
    const std::string before = h.browser.location();
    const std::string name = h.view.tabs()->tabText(i).toStdString();
    click_tab(h, i);
    EXPECT_TRUE(wait_until([&] { return h.view.tabs()->currentIndex() == i; })) << name;
    if (i == 10) {
      EXPECT_TRUE(h.wait_for_page("open1.htm")) << name;  // Tutorials shows the start page
    } else {
      EXPECT_TRUE(wait_until([&] { return h.on_new_page(before) || (h.on_cached_page() && i == 9); })) << name;
    }
    EXPECT_FALSE(page_text(h).trimmed().isEmpty()) << name << ": blank page";
    step(h.view, "tab_" + std::to_string(i + 1));
  }
  // Writings again: its lists are there and a writer is chosen.
  click_tab(h, 0);
  EXPECT_TRUE(wait_until([&] { return h.view.tabs()->currentIndex() == 0; }));
  EXPECT_GT(h.view.writers_list()->count(), 0);
  EXPECT_NE(h.view.writers_list()->currentItem(), nullptr);
}

TEST(Acceptance, SearchByEnterAndTheCountGoesAway) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  // A message box would wait for a person: one that comes is answered and fails the walk.
  QString boxed;
  auto* guard = new QTimer(&h.view);
  QObject::connect(guard, &QTimer::timeout, [&] {
    QString t;
    if (answer_box(t)) boxed += t + "; ";
  });
  guard->start(100);
  // The Writings tab's search: the word typed into the box, then Enter.
  QWidget* box = h.view.control("txtWordtoSearch");
  ASSERT_NE(box, nullptr);
  click(box);
  QTest::keyClicks(box, "valley");
  const std::string before = h.browser.location();
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(h.wait_for_new_page(before)) << "Enter did not run the search";
  QLabel* message = h.qt_ui.transient_window();
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->isVisible());
  EXPECT_TRUE(message->text().contains("matches found")) << message->text().toStdString();
  EXPECT_TRUE(page_text(h).contains("valley", Qt::CaseInsensitive));
  step(h.view, "search_count");
  // The next click in the program ends the message: it never stays over the window's buttons.
  QTest::mouseClick(h.view.writers_list()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(message->isVisible());
  step(h.view, "search_count_gone");

  // The Bible tab's box and Enter too; then the count goes by itself after a while.
  click_tab(h, 1);
  ASSERT_TRUE(wait_until([&] { return h.view.tabs()->currentIndex() == 1; }));
  QWidget* bible_box = h.view.bible_view()->control("txtWordtoSearch");
  ASSERT_NE(bible_box, nullptr);
  click(bible_box);
  QTest::keyClicks(bible_box, "valley");
  settle(200);
  const std::string bible_before = h.browser.location();
  QTest::keyClick(bible_box, Qt::Key_Return);
  ASSERT_TRUE(h.wait_for_new_page(bible_before));
  EXPECT_TRUE(page_text(h).contains("valley", Qt::CaseInsensitive));
  EXPECT_TRUE(message->isVisible());
  EXPECT_TRUE(wait_until([&] { return !message->isVisible(); }, QtUi::kTransientMs + 2000));
  step(h.view, "bible_search");
  EXPECT_EQ(boxed, "") << "a message box came";
}

TEST(Acceptance, HandOverAfterAnOutsidePage) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  support::LoopbackServer server;
  server.page("/outside.htm", "<html><body><h1>An outside page</h1></body></html>");
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  // The quiz page, generated by a click on its tab: once the window object reaches the page, the
  // page starts the quiz through it and the window says when it started.
  // What the transient window says, noted as it shows (a loaded machine may be slow to look).
  QStringList said;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QLabel* m = h.qt_ui.transient_window();
    if (m && m->isVisible() && (said.isEmpty() || said.back() != m->text())) said << m->text();
  });
  watch.start(5);
  auto quiz_shown = [&] {
    const std::string before = h.browser.location();
    said.clear();
    click_tab(h, 9);
    return h.wait_for_new_page(before) && wait_until([&] {
             return std::any_of(said.begin(), said.end(), [](const QString& t) { return t.startsWith("Started"); });
           }, 30000);
  };
  ASSERT_TRUE(quiz_shown());
  step(h.view, "handover_quiz");

  // An outside page typed into the address box and opened with Go.
  auto* url = h.view.findChild<QComboBox*>("txtUrl");
  ASSERT_NE(url, nullptr);
  click(url->lineEdit());
  url->lineEdit()->selectAll();
  QTest::keyClicks(url->lineEdit(), QString::fromStdString(server.url("/outside.htm")));
  click(h.view.control("btnGo"));
  ASSERT_TRUE(wait_until([&] { return h.browser.ready_state() == 4 && page_text(h).contains("An outside page"); }, 30000));
  step(h.view, "handover_outside");

  // Back to the quiz page, then the quiz generated again: the hand-over works, and an answer is
  // scored through the window object.
  click(h.view.control("Command1"));
  ASSERT_TRUE(wait_until([&] { return h.on_cached_page(); }));
  ASSERT_TRUE(quiz_shown());
  // An answer and "Check Your Answers", clicked in the page: the window scores the quiz.
  BoxAnswerer boxes;
  const QString clicked = js(h.browser,
                             "(function(){ var r = document.querySelector('input[type=radio]'); if (!r) return 'no answer';"
                             " r.click(); var b = document.getElementById('Button2'); if (!b) return 'no button';"
                             " b.click(); return 'clicked'; })()");
  EXPECT_EQ(clicked, "clicked");
  EXPECT_TRUE(wait_until([&] { return !boxes.texts.isEmpty(); }, 30000)) << "the quiz was not scored";
  EXPECT_FALSE(boxes.texts.value(0).isEmpty());
  step(h.view, "handover_scored");
}

// Back and Forward as in a web browser: Back right after the start stays on the start page;
// a page opened after Back drops the pages that were ahead, and Back from it returns to the
// page it was opened from.
TEST(Acceptance, BackAndForwardInStep) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  QWidget* back = h.view.control("Command1");
  QWidget* forward = h.view.control("Command2");
  settle(300);
  click(back);
  settle(500);
  EXPECT_TRUE(h.on_page("open1.htm")) << "Back after the start showed " << h.browser.location();
  step(h.view, "back_after_start");

  // A writing of five sections, opened by a click on its writer.
  const std::string start = h.browser.location();
  ASSERT_TRUE(click_row(h.view.writers_list(), "Journeys Home"));
  ASSERT_TRUE(h.wait_for_new_page(start));
  const std::string first = h.browser.location();
  ASSERT_TRUE(wait_until([&] { return h.view.writings_list()->currentItem() != nullptr; }));
  if (!h.view.writings_list()->currentItem()->text().startsWith("Journeys Home")) {
    ASSERT_TRUE(click_row(h.view.writings_list(), "Journeys Home"));
    ASSERT_TRUE(h.wait_for_new_page(first));
  }
  settle(200);
  auto open_next = [&] {
    const std::string before = h.browser.location();
    click(h.view.control("cmdNextChapter"));
    EXPECT_TRUE(h.wait_for_new_page(before));
    return h.browser.location();
  };
  auto press = [&](QWidget* button, const std::string& shot) {
    const std::string before = h.browser.location();
    click(button);
    wait_until([&] { return h.browser.ready_state() == 4 && h.browser.location() != before; }, 30000);
    step(h.view, shot);
    return h.browser.location();
  };
  const std::string a = h.browser.location();
  const std::string b = open_next();
  const std::string c = open_next();
  EXPECT_EQ(press(back, "back_to_b"), b);
  const std::string d = open_next();
  ASSERT_NE(d, c);
  std::vector<std::string> shown;
  for (int i = 0; i < 2; ++i) shown.push_back(press(back, "back_" + std::to_string(i + 1)));
  EXPECT_EQ(shown, (std::vector<std::string>{b, a}));
  shown.clear();
  for (int i = 0; i < 2; ++i) shown.push_back(press(forward, "forward_" + std::to_string(i + 1)));
  EXPECT_EQ(shown, (std::vector<std::string>{b, d}));
  // C was dropped: Forward at D stays there.
  click(forward);
  settle(500);
  EXPECT_TRUE(h.on_page(d)) << h.browser.location();
}

// The walk of the fault: History, Back to the start, Back (nowhere), Forward to History, an
// event's "References" in the page, then Back: the History page again.
TEST(Acceptance, BackFromAPageOpenedAfterForwardReturnsToIt) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  QWidget* back = h.view.control("Command1");
  QWidget* forward = h.view.control("Command2");
  const std::string start = h.browser.location();
  click_tab(h, 3);
  ASSERT_TRUE(h.wait_for_new_page(start));
  const std::string history = h.browser.location();
  step(h.view, "walk_history");
  click(back);
  ASSERT_TRUE(wait_until([&] { return h.on_page("open1.htm"); }));
  click(back);
  settle(500);
  EXPECT_TRUE(h.on_page("open1.htm")) << h.browser.location();
  click(forward);
  ASSERT_TRUE(wait_until([&] { return h.on_page(history); }));
  settle(200);
  ASSERT_TRUE(click_in_page(h, "document.querySelector('a[href^=\"lnkx://EventRefID/\"]')")) << "no References link";
  ASSERT_TRUE(h.wait_for_new_page(history));
  const std::string references = h.browser.location();
  step(h.view, "walk_references");
  click(back);
  ASSERT_TRUE(wait_until([&] { return h.browser.ready_state() == 4 && h.browser.location() != references; }));
  EXPECT_EQ(h.browser.location(), history);
  step(h.view, "walk_back_to_history");
}

// "Check Your Answers" clicked in the quiz page: the result box's OK, then the answers page,
// which takes the window like the quiz page did: no time-out, and a choice made on it is stored.
TEST(Acceptance, CheckYourAnswersHandsTheAnswersPageOver) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  QStringList said;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QLabel* m = h.qt_ui.transient_window();
    if (m && m->isVisible() && (said.isEmpty() || said.back() != m->text())) said << m->text();
  });
  watch.start(5);
  auto handed = [&] {
    return wait_until([&] { return std::any_of(said.begin(), said.end(), [](const QString& t) { return t.startsWith("Started"); }); },
                      30000);
  };
  const std::string start = h.browser.location();
  click_tab(h, 9);
  ASSERT_TRUE(h.wait_for_new_page(start));
  ASSERT_TRUE(handed()) << "the quiz page did not take the window";

  // Choice b in every question, clicked.
  const int questions = js(h.browser, "String(document.querySelectorAll('input[type=radio][value=b]').length)").toInt();
  ASSERT_GT(questions, 0);
  auto answered = [&](const char* letter) {
    int n = 0;
    const xbase::Table& t = h.session.area("fquest").table();
    for (std::size_t r = 1; r <= t.record_count(); ++r)
      if (xbase::iequal(xbase::trim(t.get(r, "myans").text()), letter)) ++n;
    return n;
  };
  for (int i = 0; i < questions; ++i) {
    ASSERT_TRUE(click_in_page(h, QString("document.querySelectorAll('input[type=radio][value=b]')[%1]").arg(i)));
    ASSERT_TRUE(wait_until([&] { return answered("b") == i + 1; })) << "choice " << i + 1 << " was not reported";
  }
  step(h.view, "quiz_answered");

  const std::string quiz = h.browser.location();
  said.clear();
  QString result;
  bool ok = false;
  later([&] { return ok = answer_box(result); });
  ASSERT_TRUE(click_in_page(h, "document.getElementById('Button2')"));
  ASSERT_TRUE(wait_until([&] { return ok; }, 30000)) << "no result box";
  EXPECT_TRUE(result.endsWith(" correct.")) << result.toStdString();
  ASSERT_TRUE(h.wait_for_new_page(quiz));
  EXPECT_NE(file_text(h.browser.location()).find("class=\"why\""), std::string::npos) << "not the answers page";
  EXPECT_TRUE(handed()) << "the answers page did not take the window";
  EXPECT_FALSE(said.contains("Test Load ...")) << said.join(" | ").toStdString();
  EXPECT_FALSE(said.contains("Loading test...")) << said.join(" | ").toStdString();
  step(h.view, "quiz_answers_page");

  // A choice on the answers page: c in the first question, stored like those on the quiz page.
  ASSERT_TRUE(click_in_page(h, "document.querySelector('input[type=radio][value=c]')"));
  EXPECT_TRUE(wait_until([&] { return answered("c") == 1; })) << "the choice on the answers page was not stored";
  step(h.view, "quiz_answers_page_choice");
}

// The title and writer labels keep one line: a long translation title and a short chapter
// title leave the lists under them in place, so a click where a person saw "Ruth" opens Ruth.
TEST(Acceptance, BibleListsStayPutWhenTheTitleChanges) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  BibleTabView* bible = h.view.bible_view();
  ASSERT_NE(bible, nullptr);
  std::string before = h.browser.location();
  click_tab(h, 1);
  ASSERT_TRUE(h.wait_for_new_page(before));
  auto open_row = [&](QListWidget* list, const QString& text) {
    const std::string was = h.browser.location();
    settle(200);
    EXPECT_TRUE(click_row(list, text)) << text.toStdString();
    EXPECT_TRUE(wait_until([&] { return h.on_new_page(was) || (h.on_cached_page() && list == bible->lstTranslations()); }))
        << text.toStdString();
  };
  open_row(bible->lstTranslations(), "Bible - KJV");
  open_row(bible->lstBooks(), "Genesis");
  open_row(bible->lstChapters(), "Genesis 5");
  ASSERT_TRUE(wait_until([&] { return js(h.browser, "document.title") == "Genesis 5"; }));
  step(h.view, "bible_genesis_5");

  QListWidget* books = bible->lstBooks();
  QListWidgetItem* ruth = nullptr;
  for (int i = 0; i < books->count(); ++i)
    if (books->item(i)->text() == "Ruth") ruth = books->item(i);
  ASSERT_NE(ruth, nullptr);
  books->scrollToItem(ruth);
  settle(100);
  const QPoint ruth_at = books->viewport()->mapTo(&h.view, books->visualItemRect(ruth).center());
  const QPoint lists_at = books->mapTo(&h.view, QPoint(0, 0));
  const int title_height = bible->lblTitle()->height(), writer_height = bible->lblWriter()->height();

  int n = 0;
  for (QPushButton* button : {bible->cmdNextChapter(), bible->cmdPreviousChapter(), bible->cmdPreviousChapter()}) {
    before = h.browser.location();
    click(button);
    ASSERT_TRUE(h.wait_for_new_page(before));
    settle(200);
    step(h.view, "bible_step_" + std::to_string(++n));
    EXPECT_EQ(bible->lblTitle()->height(), title_height) << "step " << n;
    EXPECT_EQ(bible->lblWriter()->height(), writer_height) << "step " << n;
    EXPECT_EQ(books->mapTo(&h.view, QPoint(0, 0)), lists_at) << "step " << n;
  }
  // What the labels show: their texts whole, or cut with the whole text to read as a tooltip.
  const std::pair<QLabel*, std::string> labels[] = {{bible->lblTitle(), h.window.bible.lblTitle.caption},
                                                    {bible->lblWriter(), h.window.bible.lblWriter.caption}};
  for (const auto& [l, caption] : labels) {
    const QString whole = to_qt(caption);
    EXPECT_FALSE(whole.isEmpty());
    if (l->text() != whole) EXPECT_EQ(l->toolTip(), whole) << l->text().toStdString();
  }

  before = h.browser.location();
  QTest::mouseClick(books->viewport(), Qt::LeftButton, {}, books->viewport()->mapFrom(&h.view, ruth_at));
  ASSERT_TRUE(h.wait_for_new_page(before));
  EXPECT_TRUE(wait_until([&] { return js(h.browser, "document.title") == "Ruth 1"; })) << js(h.browser, "document.title").toStdString();
  step(h.view, "bible_ruth");
}

TEST(Acceptance, WritersListByKeyboardInYearOrder) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  QListWidget* writers = h.view.writers_list();
  auto* sort = qobject_cast<QPushButton*>(h.view.writings_view()->control("Command1"));
  ASSERT_NE(sort, nullptr);
  click(sort);
  ASSERT_TRUE(wait_until([&] { return sort->text() == "Sort Alpha"; }));
  ASSERT_GT(writers->count(), 2);
  writers->setFocus();
  const int row = writers->currentRow();
  const QString writings_before = h.view.writings_list()->count() ? h.view.writings_list()->item(0)->text() : QString();
  QTest::keyClick(writers, Qt::Key_Down);
  EXPECT_TRUE(wait_until([&] { return writers->currentRow() == row + 1; })) << "Down did not move the list";
  QTest::keyClick(writers, Qt::Key_Down);
  EXPECT_TRUE(wait_until([&] { return writers->currentRow() == row + 2; }));
  EXPECT_TRUE(wait_until([&] {
    return h.view.writings_list()->count() > 0 && h.view.writings_list()->item(0)->text() != writings_before;
  })) << "the writings list did not follow the writer";
  QTest::keyClick(writers, Qt::Key_Up);
  EXPECT_TRUE(wait_until([&] { return writers->currentRow() == row + 1; }));
  step(h.view, "writers_year_order");
}

TEST(Acceptance, AudioLinkThatCannotOpenSaysSo) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  // No browser of the desktop can be started here.
  qputenv("PATH", "/nonexistent");
  qputenv("BROWSER", "/nonexistent/browser");
  Harness h;
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  const std::string before = h.browser.location();
  click_tab(h, 4);
  ASSERT_TRUE(h.wait_for_new_page(before));
  // A "Listen Online" link of a recorded talk in the page, as the convert stories write it.
  ASSERT_EQ(js(h.browser, "(function(){ var a = document.createElement('a'); a.id = 'listen';"
                          " a.href = 'lnkx://AudioID/200110'; a.textContent = 'Listen Online';"
                          " document.body.prepend(a); return 'ok'; })()"),
            "ok");
  step(h.view, "audio_story");
  QString said;
  bool answered = false;
  later([&] { return answered = answer_box(said); });
  js(h.browser, "document.getElementById('listen').click(); 'ok'");
  EXPECT_TRUE(wait_until([&] { return answered; }, 8000)) << "nothing was said";
  EXPECT_TRUE(said.startsWith(QtUi::kNoBrowserMessage)) << said.toStdString();
}

TEST(Acceptance, WholeBibleSavedAsPdf) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  ReaderOptions options;
  options.previewer = true;
  Harness h(options);
  ASSERT_TRUE(h.wait_for_page("open1.htm"));
  std::string before = h.browser.location();
  click_tab(h, 1);
  ASSERT_TRUE(h.wait_for_new_page(before));
  auto* translations = h.view.bible_view()->findChild<QListWidget*>("lstTranslations");
  ASSERT_NE(translations, nullptr);
  before = h.browser.location();
  ASSERT_TRUE(click_row(translations, "KJV") || click_row(translations, "Bible - KJV") || click_row(translations, "King James"));
  ASSERT_TRUE(wait_until([&] { return h.on_new_page(before) || h.on_cached_page(); }));
  step(h.view, "kjv_chosen");

  const fs::path pdf = h.lib().folder() / "kjv.pdf";
  bool dialog_done = false, saved = false, closed = false;
  QtPreviewer& previewer = *h.previewer;
  later([&] {
    // The print dialog: "Current Writing", then Continue.
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || dialog == &previewer || !dialog->findChild<QPushButton*>("Command1")) return false;
    for (auto* r : dialog->findChildren<QRadioButton*>())
      if (r->text() == "Current Writing") QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(5, r->height() / 2));
    step(*dialog, "kjv_print_dialog");
    QTest::mouseClick(dialog->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    dialog_done = true;
    return true;
  });
  later([&] {
    if (!dialog_done || !previewer.isVisible() || !previewer.wait_loaded(1000)) return false;
    if (!saved) {
      step(previewer, "kjv_preview");
      // Save as PDF..., then the file's name typed into the save dialog.
      later([&] { return answer_save_dialog(pdf); });
      saved = true;
      QTest::mouseClick(previewer.toolbar()->widgetForAction(previewer.toolbar()->findChild<QAction*>("pdf")), Qt::LeftButton);
      // Here the PDF has been written (or the attempt failed); close the previewer.
      QTest::mouseClick(previewer.toolbar()->widgetForAction(previewer.toolbar()->findChild<QAction*>("close")),
                        Qt::LeftButton);
      closed = true;
    }
    return true;
  });
  click(h.view.control("Command5"));
  ASSERT_TRUE(wait_until([&] { return closed; }, 20000));
  EXPECT_FALSE(previewer.isVisible());
  ASSERT_TRUE(fs::exists(pdf)) << "no PDF file was written";
  const fs::path txt = h.lib().folder() / "kjv.txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + txt.string() + "'").c_str()), 0);
  const std::string text = read_file(txt);
  EXPECT_NE(text.find("In the beginning God created the heaven and the earth"), std::string::npos);
  EXPECT_NE(text.find("The grace of our Lord Jesus Christ be with you all. Amen."), std::string::npos)
      << "the last verse is not in the PDF";
  step(h.view, "kjv_done");
}

// The navigator as its program starts it over a home folder: the start form on show, whose
// start opens the previewer with the master index.
struct NavigatorProgram {
  xbase::Session session;
  FrontEnd front;
  common::PublicState state;
  common::Env env;
  platform::PageEngine engine;
  navigator::Navigator nav;
  NavigatorWindows windows;

  explicit NavigatorProgram(const fs::path& home)
      : session(home), env(session, front.ui, state), nav{env, engine, {}, {}}, windows(nav) {
    front.set_home(home);
    register_nav_dialog_views(front.ui);
    state.declare();
    state.set_home(home);
    front.attach(env);
    navigator::prepare_navigator_state(env);
    front.set_parent(&windows.form());
    windows.form().resize(1200, 800);
    windows.form().show();
  }
};

// The text a person reads in the previewer's document on show.
QString document_text(QtPreviewer& p) {
  QString t;
  bool done = false;
  p.current_view()->page()->runJavaScript("document.body ? document.body.innerText : ''", [&](const QVariant& v) {
    t = v.toString();
    done = true;
  });
  wait_until([&] { return done; }, 5000);
  return t;
}

// A script's result in the view's document.
QString js_in(QWebEngineView* view, const QString& script) {
  QString r;
  bool done = false;
  view->page()->runJavaScript(script, [&](const QVariant& v) {
    r = v.toString();
    done = true;
  });
  wait_until([&] { return done; }, 5000);
  return r;
}

// A click with the mouse on the link a person reads, then the document that replaces or
// follows it.
bool follow_link(QtPreviewer& p, const QString& caption) {
  const int documents = p.tabs()->count();
  QWebEngineView* view = p.current_view();
  const QUrl before = view->url();
  // Where the link is, once the document shows it.
  QVariantList at;
  wait_until(
      [&] {
        bool done = false;
        view->page()->runJavaScript(
            QString("(function(){ var a = Array.from(document.querySelectorAll('a')).find(x => x.textContent.trim() == '%1');"
                    " if (!a) return []; a.scrollIntoView({block: 'center'}); var r = a.getBoundingClientRect();"
                    " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                .arg(caption),
            [&](const QVariant& v) {
              at = v.toList();
              done = true;
            });
        wait_until([&] { return done; }, 5000);
        return at.size() == 2;
      },
      5000);
  if (at.size() != 2) return false;
  // A person's pause before the click, and two frames of the document painted: the engine
  // routes a click by what it has painted, and one sent before may reach nothing.
  settle(300);
  js_in(view, "window.__painted = false; requestAnimationFrame(function(){ requestAnimationFrame(function(){ window.__painted = true; }); }); 'ok'");
  wait_until([&] { return js_in(view, "window.__painted === true ? 'yes' : 'no'") == "yes"; }, 5000);
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  const QPoint where(static_cast<int>(at[0].toDouble()), static_cast<int>(at[1].toDouble()));
  QTest::mouseMove(target, where);
  QTest::mouseClick(target, Qt::LeftButton, {}, where);
  // A new tab, or a new document in this one (each is a file of its own), loaded.
  return wait_until(
      [&] {
        const QUrl now = p.current_view()->url();
        return (p.tabs()->count() != documents || (now != before && now.isLocalFile())) && p.wait_loaded(100);
      },
      10000);
}

// Opens the navigator from its start form and runs `walk` in the previewer once its master
// index has loaded, then closes the previewer: what the walk found wrong, or "".
std::string walk_navigator(NavigatorProgram& program, const std::function<std::string(QtPreviewer&)>& walk) {
  std::string failure = "the previewer did not open";
  later([&] {
    NavigatorWindows& windows = program.windows;
    if (windows.previewers().empty() || !windows.previewers().front()->isVisible()) return false;
    QtPreviewer& p = *windows.previewers().front();
    failure = p.wait_loaded() ? walk(p) : "the master index did not load";
    p.accept();
    return true;
  });
  program.windows.start().init();
  return failure;
}

TEST(Acceptance, NavigatorFromItsStartForm) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  support::TempLibrary lib;
  fs::copy(sample_library(), lib.folder(), fs::copy_options::recursive);
  // The events a person finds under each period, read from the sample library as delivered
  // (the walk's copy is never edited: a copy with a period emptied would show a page nobody sees).
  std::map<QString, QStringList> events_of;
  {
    xbase::Session sample(sample_library());
    xbase::WorkArea& events = sample.use("events1");
    for (events.go_top(); !events.eof(); events.skip(1))
      events_of[to_qt(xbase::trim(events.str("yearsort")))].push_back(to_qt(xbase::trim(events.str("title"))));
  }
  NavigatorProgram program(lib.folder());
  NavigatorWindows& windows = program.windows;
  EXPECT_FALSE(windows.form().windowIcon().isNull());

  const std::string failure = walk_navigator(program, [&](QtPreviewer& p) {
    auto fail = [](const std::string& why) { return why; };
    if (p.tabs()->tabText(p.tabs()->currentIndex()) != "Master") return fail("the first tab is not the master index");
    step(p, "nav_master");
    auto text = [&] { return document_text(p); };
    auto follow = [&](const QString& caption) { return follow_link(p, caption); };
    if (!follow("Christian History") || !text().contains("Christian History")) return fail("Christian History did not open");
    step(p, "nav_history");
    // The periods' links, once the history page has them: on a busy machine the page can still
    // be coming in when its heading already reads.
    QString first_period;
    wait_until(
        [&] {
          bool done = false;
          p.current_view()->page()->runJavaScript(
              "(function(){ var a = document.querySelector('.yearsort a'); return a ? a.textContent.trim() : ''; })()",
              [&](const QVariant& v) {
                first_period = v.toString();
                done = true;
              });
          wait_until([&] { return done; }, 5000);
          return !first_period.isEmpty();
        },
        10000);
    if (first_period.isEmpty() || !follow(first_period)) return fail("no period opened");
    // Every period in turn, as "Next" leads: each with its Previous/Next bar and its own events.
    auto period_on_show = [&] {
      QString r;
      bool done = false;
      p.current_view()->page()->runJavaScript(
          "(function(){ var b = document.querySelector('.events1 p b'); return b ? b.textContent.trim() : ''; })()",
          [&](const QVariant& v) {
            r = v.toString();
            done = true;
          });
      wait_until([&] { return done; }, 5000);
      return r;
    };
    QStringList seen;
    for (int i = 0; i < 20; ++i) {
      // The period's name in its bar, once the document that follows the click has laid it out.
      QString period;
      wait_until([&] { return !(period = period_on_show()).isEmpty(); }, 5000);
      const QString t = text();
      if (!t.contains("Previous") || !t.contains("Next")) return fail("a period without its bar: " + t.left(200).toStdString());
      if (period.isEmpty()) return fail("a period page without its period");
      if (seen.contains(period)) {
        // The last period's Next shows the last period again.
        if (period != seen.back()) return fail("Next led back to " + period.toStdString());
        break;
      }
      seen.push_back(period);
      if (t.contains("No events are recorded")) return fail(period.toStdString() + " shows no events");
      if (events_of[period].isEmpty()) return fail(period.toStdString() + " has no events in the sample library");
      for (const QString& title : events_of[period])
        if (!t.contains(title)) return fail(period.toStdString() + " does not show " + title.toStdString());
      if (i == 0) step(p, "nav_period");
      if (!follow(QString::fromUtf8("Next \u00bb"))) return fail("Next did not open on " + period.toStdString());
    }
    step(p, "nav_last_period");
    // Every period of the sample but "ALL" (every event, chosen in the reader), in order.
    QStringList periods;
    {
      xbase::Session sample(sample_library());
      xbase::WorkArea& years = sample.use("yearsort");
      for (years.go_top(); !years.eof(); years.skip(1))
        if (xbase::trim(years.str("yearsort")) != "ALL") periods.push_back(to_qt(xbase::trim(years.str("yearsort"))));
    }
    EXPECT_EQ(seen.join(", ").toStdString(), periods.join(", ").toStdString());
    // The toolbar's way back to the master index.
    QAction* master = p.toolbar()->findChild<QAction*>("master");
    if (!master || !master->isVisible()) return fail("no Master Menu on the toolbar");
    const QString before = text();
    QTest::mouseClick(p.toolbar()->widgetForAction(master), Qt::LeftButton);
    if (!wait_until([&] { return p.tabs()->tabText(p.tabs()->currentIndex()) == "Master" && text() != before; }, 10000))
      return fail("Master Menu did not show the master index");
    if (!text().contains("Christian History")) return fail("the master index is not on show");
    step(p, "nav_master_again");
    return fail("");
  });
  EXPECT_EQ(failure, "");
}

// "Save as PDF..." on the navigator's toolbar: its save dialog, then the report on show in the
// file a person named.
TEST(Acceptance, NavigatorSavesAReportAsPdf) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  support::TempLibrary lib;
  fs::copy(sample_library(), lib.folder(), fs::copy_options::recursive);
  NavigatorProgram program(lib.folder());
  const fs::path pdf = lib.folder() / "history.pdf";
  BoxAnswerer boxes;
  bool dialog = false;
  const std::string failure = walk_navigator(program, [&](QtPreviewer& p) {
    auto fail = [](const std::string& why) { return why; };
    if (!follow_link(p, "Christian History")) return fail("Christian History did not open");
    step(p, "nav_pdf_report");
    later([&] { return dialog = answer_save_dialog(pdf, "nav_pdf_dialog"); });
    QAction* save = p.toolbar()->findChild<QAction*>("pdf");
    if (!save) return fail("no Save as PDF on the toolbar");
    QTest::mouseClick(p.toolbar()->widgetForAction(save), Qt::LeftButton);
    // The click returns once the dialog has been answered and the file written.
    wait_until([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }, 20000);
    step(p, "nav_pdf_saved");
    return fail("");
  });
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(dialog) << "no save dialog was shown";
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
  ASSERT_TRUE(fs::exists(pdf)) << "no PDF file was written";
  const fs::path txt = lib.folder() / "history.txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + txt.string() + "'").c_str()), 0);
  const std::string text = read_file(txt);
  EXPECT_NE(text.find("Christian History"), std::string::npos) << text;
  EXPECT_NE(text.find("1st Century"), std::string::npos) << text;
}

TEST(Acceptance, ReaderStartsAndEndsCleanlyElsewhere) {
  if (!library_built()) GTEST_SKIP() << "no sample library built";
  support::TempLibrary lib;
  fs::copy(sample_library(), lib.folder() / "home", fs::copy_options::recursive);
  support::TempLibrary elsewhere;
  const fs::path shot = fs::path(TESSARINE_BINARY_DIR) / "screenshots" / "acceptance" / "reader_program.png";
  QProcess reader;
  reader.setWorkingDirectory(path_to_qt(elsewhere.folder()));
  reader.setProcessChannelMode(QProcess::MergedChannels);
  reader.start(TESSARINE_READER, {path_to_qt(lib.folder() / "home"), "--screenshot", path_to_qt(shot)});
  ASSERT_TRUE(reader.waitForFinished(120000));
  const QString out = QString::fromUtf8(reader.readAll());
  EXPECT_EQ(reader.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("start page shown")) << out.toStdString();
  EXPECT_FALSE(out.contains("WebEnginePage still not deleted")) << out.toStdString();
  EXPECT_TRUE(fs::exists(shot));
}

}  // namespace
}  // namespace tessarine::gui::testing
