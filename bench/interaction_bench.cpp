// What a person waits for in the reader's real window (offscreen) over a library of a million
// paragraphs: each step is timed from its input (a click on a button, a list row, a tab or a link
// inside the page) to the page that follows loaded and laid out in the web view.
//
//   interaction_bench [library folder]
//
// Without a folder the library is built once under the build folder (bench/library_1m, by
// sword_export and `mklibrary --scale 1000000`) and a copy of it is walked, since the start-up and
// the pages write to its tables; the copy gets this tree's page templates. Goals: every step
// under 100 ms, but the first search under 300 ms and the first screen of a common word's
// every-row page under 1 s (also on a library ten times as large, `bench/run --large`); the
// program's own (anonymous) memory after the walk under 1 GB, mapped table files counted apart.
//
// After the walk the same pages are loaded again by the web engine alone (a bare view in a
// process of its own, with nothing of the program around it), so that each step's figure can be
// told apart into what the engine itself needs and what the program adds.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/env.h"
#include "common/public_state.h"
#include "gui/encyclopedia_tab_view.h"
#include "gui/bible_tab_view.h"
#include "gui/front_end.h"
#include "gui/history_tab_view.h"
#include "gui/main_window_view.h"
#include "gui/qt_browser.h"
#include "gui/qt_previewer.h"
#include "gui/qt_ui.h"
#include "gui/window_start.h"
#include "navigator/navigator_entry.h"
#include "navigator/report_dispatch.h"
#include "platform/heap.h"
#include "platform/page_engine.h"
#include "reader/main_window.h"
#include "startup/demo.h"
#include "xbase/session.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

// The window's Ui, but the "Only show first 500?" question gets the answer the walk wants and
// other messages are printed instead of waiting for a user.
class WalkUi : public platform::UnattendedUi {
 public:
  using platform::UnattendedUi::UnattendedUi;
  using platform::UnattendedUi::message;
  platform::Answer message(const platform::MessageBox& box) override {
    if (box.buttons == platform::Buttons::Ok) {
      std::cerr << "message: " << box.text << "\n";
      return platform::Answer::Ok;
    }
    return yes ? platform::Answer::Yes : platform::Answer::No;
  }
  bool yes = true;
};

bool wait_for(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Runs `script` in the page and waits for its answer.
QString js(QWebEnginePage* page, const QString& script) {
  QVariant out;
  bool done = false;
  page->runJavaScript(script, [&](const QVariant& v) {
    out = v;
    done = true;
  });
  wait_for([&] { return done; });
  return out.toString();
}

// A line of /proc/self/status ("VmRSS", "RssAnon", "RssFile"), in MB.
double status_mb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
  return 0;
}

// The largest resident mappings, summed per file (anonymous memory as one line): what
// the resident figure is made of.
void print_top_mappings(std::size_t top = 8) {
  std::ifstream in("/proc/self/smaps");
  std::map<std::string, std::pair<double, double>> by_name;  // name -> (Rss, Anonymous) in kB
  std::string line, name;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    const bool header = !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                        (colon == std::string::npos || line.find('-') < colon);
    if (header) {
      std::istringstream fields(line);
      std::string range, perms, offset, dev, inode;
      fields >> range >> perms >> offset >> dev >> inode;
      std::getline(fields, name);
      const auto start = name.find_first_not_of(' ');
      name = start == std::string::npos ? "[anonymous]" : name.substr(start);
    } else if (line.rfind("Rss:", 0) == 0) {
      by_name[name].first += std::atof(line.c_str() + 4);
    } else if (line.rfind("Anonymous:", 0) == 0) {
      by_name[name].second += std::atof(line.c_str() + 10);
    }
  }
  std::vector<std::pair<std::string, std::pair<double, double>>> rows(by_name.begin(), by_name.end());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  for (std::size_t i = 0; i < rows.size() && i < top; ++i)
    std::printf("  %8.1f MB  (%6.1f MB anonymous)  %s\n", rows[i].second.first / 1024.0,
                 rows[i].second.second / 1024.0, rows[i].first.c_str());
}

bool run(const std::string& cmd) {
  std::cerr << "+ " << cmd << "\n";
  return std::system(cmd.c_str()) == 0;
}

// The million-paragraph library, built once and kept under the build folder.
fs::path built_library() {
  const fs::path build = TESSARINE_BINARY_DIR;
  const fs::path out = build / "bench" / "library_1m", sword = build / "bench" / "sword";
  const fs::path mklibrary = build / "tools" / "mklibrary", sword_export = build / "tools" / "sword_export";
  // Built again after the programs that build it changed, so that the walk never measures a
  // library of an older build (one without index files, say).
  std::error_code ec;
  auto newer = [&](const fs::path& a, const fs::path& b) {
    return !fs::exists(b, ec) || fs::last_write_time(a, ec) > fs::last_write_time(b, ec);
  };
  if (!newer(mklibrary, out / "done") && !newer(sword_export, out / "done")) return out;
  if (newer(sword_export, sword / "interl.tsv") && !run("'" + sword_export.string() + "' '" + sword.string() + "'"))
    return {};
  fs::remove_all(out);
  if (!run("'" + mklibrary.string() + "' --source '" + std::string(TESSARINE_SOURCE_DIR) +
           "/library' --bible '" + sword.string() + "' --out '" + out.string() + "' --scale 1000000"))
    return {};
  std::ofstream(out / "done") << "built\n";
  return out;
}

struct Step {
  std::string name;
  double ms;
  std::string page;  // the page file on show after the step (empty: none of its own)
};

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The web engine alone, in a process of its own: `--engine-alone W H page...`. The first page is
// timed from this process's start, as the program's start page is; each further page from the
// ask to its load and layout, after the page before it (as the walk reaches it), and the middle
// of five such loads is printed. One line per page: its index and milliseconds.
int engine_alone(int argc, char** argv) {
  gui::prepare_web_engine();
  QApplication app(argc, argv);
  QElapsedTimer since_start;
  since_start.start();
  auto* profile = new QWebEngineProfile(&app);
  QWebEngineView view;
  auto* page = new QWebEnginePage(profile, &view);
  view.setPage(page);
  view.resize(std::atoi(argv[2]), std::atoi(argv[3]));
  view.show();
  int loads = 0;
  QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool) { ++loads; });
  auto load = [&](const char* file) {
    const int before = loads;
    QElapsedTimer t;
    t.start();
    page->load(QUrl::fromLocalFile(QString::fromLocal8Bit(file)));
    if (!wait_for([&] { return loads > before; })) return -1.0;
    js(page, "document.body ? document.body.getBoundingClientRect().height : 0");
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
  };
  if (argc < 5) return 1;
  if (load(argv[4]) < 0) return 1;
  std::printf("0 %.1f\n", static_cast<double>(since_start.nsecsElapsed()) / 1e6);
  for (int i = 5; i < argc; ++i) {
    std::vector<double> ms;
    for (int r = 0; r < 5; ++r) {
      load(argv[i - 1]);
      ms.push_back(load(argv[i]));
    }
    std::printf("%d %.1f\n", i - 4, median(ms));
  }
  return 0;
}

// Runs engine_alone over the walk's pages and prints each step beside it.
void print_engine_alone(const std::vector<Step>& steps, QSize size) {
  QStringList args{"--engine-alone", QString::number(size.width()), QString::number(size.height())};
  std::vector<const Step*> timed;
  for (const Step& s : steps)
    if (!s.page.empty()) {
      timed.push_back(&s);
      args << QString::fromStdString(s.page);
    }
  if (timed.empty()) return;
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), args);
  if (!child.waitForFinished(300000) || child.exitCode() != 0) {
    std::printf("the web engine alone: not measured (its process failed)\n");
    return;
  }
  std::map<std::size_t, double> alone;
  std::istringstream out(child.readAllStandardOutput().toStdString());
  for (std::size_t i; out >> i;) out >> alone[i];
  std::printf("the same pages, the web engine alone (a bare view; after the first, the middle of five loads):\n");
  for (std::size_t i = 0; i < timed.size(); ++i) {
    if (!alone.count(i)) continue;
    std::printf("  %-42s %9.1f ms  (the walk: %.1f ms, the program's own share %.1f ms)\n", timed[i]->name.c_str(),
                alone[i], timed[i]->ms, timed[i]->ms - alone[i]);
  }
}

class Walk {
 public:
  Walk(QWebEnginePage* page) : page_(page) {
    QObject::connect(page, &QWebEnginePage::loadFinished, [this](bool) { ++loads_; });
  }
  // A person's next click comes a while after the page before it has come, when the engine has
  // painted it and gone quiet: a step timed at once would also time the end of the one before.
  static void think() {
    wait_for([] { return false; }, kThinkMs);
  }
  // Times `input` until the page it leads to has loaded and is laid out (a layout forced from
  // the page's script: the first screen is painted from it).
  void step(const std::string& name, const std::function<void()>& input) {
    if (!steps.empty()) think();  // the first step is the start
    const int before = loads_;
    QElapsedTimer t;
    t.start();
    input();
    const double handled = static_cast<double>(t.nsecsElapsed()) / 1e6;
    bool ok = wait_for([&] { return loads_ > before; });
    if (ok) js(page_, "document.body ? document.body.getBoundingClientRect().height : 0");
    double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const QUrl url = page_->url();
    steps.push_back({name, ok ? ms : -1, ok && url.isLocalFile() ? url.toLocalFile().toStdString() : std::string()});
    std::printf("%-44s %9.1f ms  (input handled in %.1f ms)%s\n", name.c_str(), ms, handled, ok ? "" : "  (no page)");
    std::fflush(stdout);
  }
  // Times `input` until the page it leads to shows its first screen of `selector`, while the
  // rest of a long page may still be loading.
  void first_screen(const std::string& name, const char* selector, const std::function<void()>& input) {
    think();
    js(page_, "window.walkOld = true");
    const int before = loads_;
    QElapsedTimer t;
    t.start();
    input();
    const double handled = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // querySelector, not querySelectorAll: a list of every row would give each of tens of
    // thousands of elements a script object, a cost no person's use of the page brings.
    const QString probe = QString("String(!window.walkOld && document.body != null && document.querySelector('%1')"
                                  " != null && document.body.scrollHeight > window.innerHeight)")
                              .arg(selector);
    bool ok = wait_for([&] { return js(page_, probe) == "true"; });
    double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    steps.push_back({name, ok ? ms : -1});
    std::printf("%-44s %9.1f ms  (input handled in %.1f ms)%s\n", name.c_str(), ms, handled, ok ? "" : "  (no page)");
    wait_for([&] { return loads_ > before; });
    std::printf("  (the whole page loaded at %.1f ms)\n", static_cast<double>(t.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
  }
  static constexpr int kThinkMs = 200;
  QWebEnginePage* page_;
  int loads_ = 0;
  std::vector<Step> steps;
};

bool pick(QListWidget* list, const QString& starts) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith(starts)) {
      list->setCurrentRow(i);
      emit list->itemClicked(list->item(i));
      return true;
    }
  return false;
}

void type(QLineEdit* box, const QString& text) {
  box->setText(text);
  emit box->textEdited(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--engine-alone") return engine_alone(argc, argv);
  fs::path source = argc > 1 ? fs::path(argv[1]) : built_library();
  if (source.empty() || !fs::exists(source / "t50.dbf")) {
    std::cerr << "interaction_bench: no library (sword_export and mklibrary are built with the program)\n";
    return 1;
  }
  const fs::path home = fs::temp_directory_path() / ("interaction_bench_" + std::to_string(::getpid()));
  fs::remove_all(home);
  // With the files' times, as the library stands on its disk: the search cache beside the
  // paragraphs holds for the files it was built over.
  run("cp -a '" + source.string() + "' '" + home.string() + "'");
  fs::remove(home / "done");
  // The library may have been built before this tree's pages changed: the walk shows the pages
  // of the program as it is now.
  if (!run("'" + (fs::path(TESSARINE_BINARY_DIR) / "tools" / "mklibrary").string() + "' --source '" +
           std::string(TESSARINE_SOURCE_DIR) + "/library' --pages-into '" + home.string() + "'")) {
    std::cerr << "interaction_bench: the page templates could not be copied into the walk's library\n";
    fs::remove_all(home);
    return 1;
  }
  // The copy (and a library built just before it) is written out first: the start's own flushes
  // would otherwise wait behind half a gigabyte of someone else's writes, which is no start a
  // person makes.
  ::sync();

  qputenv("QT_QPA_PLATFORM", "offscreen");
  platform::return_large_blocks_when_freed();
  gui::prepare_web_engine();
  QApplication app(argc, argv);
  const char* common_word = "Israel";
  const char* rare_word = "Methuselah";
  int status = 0;
  QElapsedTimer since_start;
  since_start.start();
  {
    gui::FrontEnd front;
    WalkUi ui(front.ui);
    xbase::Session session(home);
    front.set_home(home);
    common::PublicState state;
    // As the program starts: the checks beside the web engine's start.
    gui::MainThreadUi checks_ui(ui);
    common::Env env(session, checks_ui, state);
    front.attach(env);
    startup::StartupHooks hooks;
    hooks.change_directory = false;
    auto main_window = [&](common::Env& e, gui::QtBrowser& browser) -> int {
      reader::MainWindow window(e, browser);
      gui::MainWindowView view(window, browser);
      gui::QtPreviewer previewer(&view);
      e.previewer = &previewer;
      front.set_parent(&view);
      browser.set_trusted_folders({e.state.cache});
      Walk walk(browser.view()->page());
      // As the program does: the window is shown once it is filled.
      view.resize(1400, 900);
      walk.step("start to start page", [&] {
        window.open();
        view.sync();
        view.show();
      });
      walk.steps.back().ms = static_cast<double>(since_start.nsecsElapsed()) / 1e6;
      std::printf("  (from the program's start: %.1f ms)\n", walk.steps.back().ms);

      walk.step("a writer", [&] { pick(view.writers_list(), "Augustine"); });
      walk.step("a writing", [&] {
        if (!pick(view.writings_list(), "Confessions")) pick(view.writings_list(), "");
      });
      auto* next = qobject_cast<QPushButton*>(view.control("cmdNextChapter"));
      walk.step("Next section", [&] { next->click(); });

      gui::BibleTabView* bible = view.bible_view();
      walk.step("Bible tab", [&] { emit view.tabs()->tabBar()->tabBarClicked(1); });
      // The picks on the way to a step are not timed, but a person's next click comes after the
      // page they lead to has come: the step does not wait for their loads.
      auto settle = [&] { wait_for([&] { return browser.ready_state() == platform::Browser::kReadyComplete; }); };
      pick(bible->lstTranslations(), "Bible - KJV");
      settle();
      pick(bible->lstBooks(), "Psalms");
      settle();
      walk.step("Psalm 119", [&] { pick(bible->lstChapters(), "Psalms 119"); });
      pick(bible->lstBooks(), "John");
      settle();
      walk.step("John 3", [&] { pick(bible->lstChapters(), "John 3"); });
      QWebEnginePage* page = browser.view()->page();
      walk.step("references of John 3:16", [&] {
        js(page,
           "[...document.querySelectorAll('p.par')].find(p => p.querySelector('span.verse').textContent == '16')"
           ".querySelector('a.refs').click()");
      });
      walk.step("back to John 3", [&] { window.back(); });
      walk.step("Strong's number 2316", [&] { js(page, "document.querySelector('a[href=\"lnkx://StrongID/2316\"]').click()"); });
      walk.step("Strong's New Testament page of 2316",
                [&] { js(page, "document.querySelector('a[href=\"lnkx://StrongNT/2316\"]').click()"); });

      walk.step("History tab", [&] { emit view.tabs()->tabBar()->tabBarClicked(3); });
      auto* history = qobject_cast<gui::HistoryTabView*>(view.tabs()->widget(3));
      walk.step("a history period", [&] {
        history->lstHist()->setCurrentRow(2);
        emit history->lstHist()->itemClicked(history->lstHist()->item(2));
      });

      emit view.tabs()->tabBar()->tabBarClicked(0);
      wait_for([&] { return browser.ready_state() == platform::Browser::kReadyComplete; });
      QWidget* tab = view.tabs()->widget(0);
      tab->findChild<QPushButton*>("Command4")->click();
      settle();
      auto* word1 = tab->findChild<QLineEdit*>("txtWordtoSearch");
      auto* word2 = tab->findChild<QLineEdit*>("txtWordtoSearch2");
      auto* go = tab->findChild<QPushButton*>("cmdSearchGo");
      type(word2, "");
      auto search = [&](const std::string& name, const char* word, bool yes) {
        ui.yes = yes;
        type(word1, word);
        walk.step(name, [&] { go->click(); });
      };
      search(std::string("first search: ") + common_word + " (Yes)", common_word, true);
      search(std::string("repeated search: ") + common_word + " (Yes)", common_word, true);
      search(std::string("search: ") + rare_word, rare_word, true);
      search(std::string("repeated search: ") + rare_word, rare_word, true);
      ui.yes = false;
      type(word1, common_word);
      walk.first_screen(std::string("all rows, first screen: ") + common_word + " (No)", "div.result",
                        [&] { go->click(); });
      const double all_rows = walk.steps.back().ms;
      ui.yes = true;

      walk.step("Encyclopedia tab", [&] { emit view.tabs()->tabBar()->tabBarClicked(2); });
      const double after_all_rows = walk.steps.back().ms;
      gui::EncyclopediaTabView* ency = view.encyclopedia_view();
      ency->searchText()->click();
      settle();
      type(ency->txtWordtoSearch(), "grace");
      walk.step("Encyclopedia Search Text: grace", [&] { ency->cmdSearchGo()->click(); });

      // The report navigator over the same library, as its own program makes it.
      {
        xbase::Session nav_session(home);
        gui::QtUi nav_ui;
        common::PublicState nav_state;
        nav_state.declare();
        nav_state.set_home(home);
        common::Env nav_env(nav_session, nav_ui, nav_state);
        navigator::prepare_navigator_state(nav_env);
        nav_state.set_newtab(true);
        platform::PageEngine engine;
        gui::QtPreviewer nav_previewer;
        nav_previewer.resize(1000, 800);
        nav_previewer.show();
        navigator::Navigator nav{nav_env, engine, [&]() -> platform::Previewer* { return &nav_previewer; }, {}};
        nav_previewer.set_link_handler([&](const std::string& url) {
          if (auto link = navigator::parse_report_link(url)) navigator::runreport(nav, link->code, link->key, &nav_previewer);
        });
        Walk::think();
        QElapsedTimer t;
        t.start();
        navigator::runreport(nav);
        bool ok = nav_previewer.wait_loaded(60000);
        js(nav_previewer.current_view()->page(), "document.body.getBoundingClientRect().height");
        double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        std::printf("%-44s %9.1f ms%s\n", "navigator: master index", ms, ok ? "" : "  (no page)");
        walk.steps.push_back({"navigator: master index", ok ? ms : -1});
        Walk::think();
        t.restart();
        nav_previewer.current_view()->page()->runJavaScript("document.querySelector('a').click();");
        ok = wait_for([&] { return nav_previewer.tab_count() == 2; }) && nav_previewer.wait_loaded(60000);
        if (ok) js(nav_previewer.current_view()->page(), "document.body.getBoundingClientRect().height");
        ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        std::printf("%-44s %9.1f ms%s\n", "navigator: a report", ms, ok ? "" : "  (no page)");
        walk.steps.push_back({"navigator: a report", ok ? ms : -1});
      }

      const Step* worst = nullptr;
      double first_search = 0;
      for (const Step& s : walk.steps) {
        if (s.ms < 0) status = 1;
        if (s.name.rfind("first search", 0) == 0) first_search = s.ms;
        if (s.name.rfind("first search", 0) == 0 || s.name.rfind("all rows", 0) == 0)
          continue;
        if (!worst || s.ms > worst->ms) worst = &s;
      }
      // Mapped table files read on the way count as resident too, though the system may drop
      // them at any time.
      std::printf("resident: %.0f MB of the program's own memory, %.0f MB of mapped files\n", status_mb("RssAnon"),
                  status_mb("RssFile"));
      print_top_mappings();
      print_engine_alone(walk.steps, browser.view()->size());
      std::printf("interaction: worst %.0f ms (%s), first search %.0f ms, all-rows page %.0f ms, next click %.0f ms, "
                  "own memory %.0f MB (mapped files %.0f MB apart)\n",
                  worst ? worst->ms : 0, worst ? worst->name.c_str() : "-", first_search, all_rows, after_all_rows,
                  status_mb("RssAnon"), status_mb("RssFile"));
      std::fflush(stdout);
      return 0;
    };
    int s = gui::run_startup_beside_web_engine(env, checks_ui, hooks, main_window);
    if (s != 0) status = s;
  }
  fs::remove_all(home);
  return status;
}
