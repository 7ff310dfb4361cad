// The main window iedemo2: the reader. It holds the window's properties, the frame's controls,
// the eleven tabs and the page engine, opens the library tables with their relations, runs its
// start-up, and is the target of the tab clicks, the frame buttons, the browser's before-navigate
// event and the links in the pages.
//
// The window's methods live in the files of their subjects: the opening, the tab clicks and the
// frame here; the page road in page_road.cpp; the link kinds in link_dispatch.cpp; the contents,
// section, paragraph and references pages in section_pages.cpp. Each tab's own methods are its
// class's, in the tab's file.
#pragma once

#include <functional>
#include <string>

#include "common/env.h"
#include "platform/browser.h"
#include "platform/page_engine.h"
#include "platform/variables.h"
#include "reader/apologetics_tab.h"
#include "reader/bible_tab.h"
#include "reader/bookmarks_tab.h"
#include "reader/controls.h"
#include "reader/encyclopedia_tab.h"
#include "reader/event_pages.h"
#include "reader/history_tab.h"
#include "reader/images_tab.h"
#include "reader/mass_tab.h"
#include "reader/page_road.h"
#include "reader/result_batches.h"
#include "reader/saints_tab.h"
#include "reader/search_index.h"
#include "reader/strong_pages.h"
#include "reader/test_tab.h"
#include "reader/tutorials_tab.h"
#include "reader/writings_tab.h"

namespace tessarine::reader {

// The 25 tables the window opens, in the order it opens them.
extern const std::array<const char*, 25> kWindowTables;

// What only the real window can do; a headless window leaves them empty.
struct ViewHooks {
  std::function<void()> resize;                          // the window's Resize
  std::function<void(const std::string&)> focus;         // focus into a control, by name
  std::function<void()> changed;                         // the models changed outside an event
  std::function<void()> quit;                            // Close: end the program at once
  // Runs work on the window's thread after a while (milliseconds), once the events waiting
  // then have been handled.
  std::function<void(int, std::function<void()>)> later;
};

class MainWindow {
 public:
  MainWindow(common::Env& env, platform::Browser& browser);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Opens the window: the tables and relations, the page engine, the Test tab, the start-up.
  void open();

  // --- properties
  std::string chtmlpagepath = ".\\templates\\";
  long long currentsectionid = 1;
  long long currentpersonid = 1;
  long long currentwritingid = 1;
  long long currentlinkparid = 0;
  std::string currentmode = "B";
  std::string sortby1 = "A";
  bool newopen = true;
  std::string mysplash;  // the start page's path once it has been shown
  bool doctrines = false;
  std::string exportfilepath;
  bool exportbook = false;
  bool previewinit = false;
  std::string printwhat = "Window";
  std::string printto = "Printer";

  // --- the frame's controls
  PageFrame Pageframe1;
  TextBox txtUrl;
  Button btnGo{"Go"};
  Button Command1{"Back"};
  Button Command2{"Forward"};
  Button Command5{"Print Preview/Export"};
  Button Command4{"Close"};
  Label Label1{"2010-09"};
  TextBox txtThisURL{"", false};
  static constexpr const char* kLogo = "tessarine_2_transparent.gif";
  static constexpr const char* kCaption = "Tessarine";
  static constexpr const char* kIcon = "early.ico";
  static constexpr const char* kStartPage = "open1.htm";

  // --- the tabs
  WritingsTab writings;        // page 1
  BibleTab bible;              // page 2
  EncyclopediaTab encyclopedia;  // page 3
  HistoryTab history;          // page 4
  ApologeticsTab apologetics;  // page 5
  MassTab mass;                // page 6
  SaintsTab saints;            // page 7
  ImagesTab images;            // page 8
  BookmarksTab bookmarks;      // page 9
  TestTab test;                // page 10
  TutorialsTab tutorials;      // page 11
  StrongPages strongs;
  EventPages event_pages;

  // The title and writer labels of tabs 2 to 9 (nullptr for tabs 1, 10, 11).
  TabLabels* tab_labels(int page);

  // --- events of the frame
  void tab_click(int page);
  void go();                 // btnGo
  void address_box_left();   // leaving txtUrl: navigate without an address, which does nothing
  void back();               // Command1
  void forward();            // Command2
  void close();              // Command4
  void logo_click();         // Image1
  void navigate(const std::string& address = {});
  void show_start_page();
  // Runs an event's work: an error becomes a message, and the program goes on.
  void event(const std::function<void()>& work);
  // Focus into a control by its name, and the window's Resize; nothing in a headless window.
  void focus(const std::string& control);
  void resize();

  // --- the browser's before-navigate event and the links of the pages (link_dispatch.cpp)
  void before_navigate(const std::string& url, bool& cancel);

  // The paragraph texts the searches scan, kept for the window's life (search_tabs.cpp).
  LinkparCache search_cache;
  // The rows of the last search's list still to be written, and the list being written after
  // its page (search_tabs.cpp).
  ResultsRest results_rest;
  ResultBatches result_batches;

  // --- contents, section, paragraph and references pages (section_pages.cpp)
  void showrecord();
  void showtoc(long long writingid);
  std::string showinvoices(long long writingid);
  void showinvoiceform(const std::string& sectionid);
  void showlinkparform(const std::string& linkparid);
  void newrefform(const std::string& linkparid);
  void next_chapter_click();      // cmdNextChapter
  void previous_chapter_click();  // cmdPreviousChapter
  void table_of_contents_click(); // cmdTableofContents

  // --- the page road
  PageRoad& road() { return road_; }
  platform::PageEngine& engine() { return engine_; }
  // The page method's own variables for the page being built (cleared by each page).
  platform::Variables& page_vars() { return page_vars_; }
  bool merge_page(const std::string& template_name, const std::string& title, const MergeMessages& messages);
  // The same, with the page shown at an anchor ("path#anchor"); an empty anchor leaves it at its top.
  bool merge_page(const std::string& template_name, const std::string& title, const MergeMessages& messages,
                  const std::string& anchor);
  std::optional<std::string> script_page(const std::string& template_name, const std::string& title);
  // The script road in its steps: a new cache page recorded under the title, a page written to
  // it; and a template's text, and converted code run with page variables of the caller's.
  std::string new_cache_page(const std::string& title) { return road_.getcachefile(title); }
  bool script_page_to(const std::string& template_name, const std::string& path);
  std::string page_template(const std::string& template_name) { return road_.template_text(chtmlpagepath, template_name); }
  platform::PageResult run_page_code(const std::string& code, const std::string& template_name,
                                     const platform::Variables& page_vars);

  xbase::Session& session() { return env_.session; }
  common::Env& env() { return env_; }
  platform::Browser& browser() { return browser_; }
  platform::Variables& vars() { return env_.state.vars; }
  // The current folder with a closing "/", as the start page and template paths are made.
  std::string current_folder() const;

  ViewHooks view;

 private:
  void open_tables();
  void startup();
  void section_labels_on_active_tab();

  common::Env& env_;
  platform::Browser& browser_;
  platform::PageEngine engine_;
  platform::Variables page_vars_;
  PageRoad road_;
};

// Finds a row by a whole-number id and goes there (related tables follow); false, with the
// table at its end, when no visible row has it. Uses the field's tag when the table has one,
// without changing the table's order.
bool goto_id(xbase::WorkArea& area, std::string_view field, long long id);

}  // namespace tessarine::reader
