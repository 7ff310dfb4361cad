// A small library for the reader window's tests: three writers, their writings and sections,
// a few paragraphs and references, pictures, the page templates and the start page, with the
// window built over scripted ports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/env.h"
#include "reader/main_window.h"
#include "support/fixture.h"
#include "support/scripted_browser.h"
#include "support/scripted_clock.h"
#include "support/scripted_ui.h"

namespace tessarine::reader::testing {

namespace layout {
extern const std::vector<support::Field> person, writings, sections, linkpar, partopar, images, historyt, yearsort;
}

// Rows in the field order of the layouts above.
support::Rows::value_type person(long long id, const std::string& name, long long born, const std::string& flags,
                                 long long imageid = 0);  // flags: letters of saint, classics, father, doctor
support::Rows::value_type writing(long long id, long long person, const std::string& title, const std::string& web = "",
                                  const std::string& rectype = "");
support::Rows::value_type section(long long id, long long writing, const std::string& title);
support::Rows::value_type paragraph(long long id, long long section, long long writing, long long person,
                                    const std::string& text, const std::string& book = "", long long chapter = 0,
                                    long long verse = 0, const std::string& link1 = "");

struct ReaderLibrary {
  // The standard rows: Augustine (Confessions, 3 local sections; City of God, read online, 3
  // sections), Aquinas (Summa, 1 section), Jerome (no writings).
  ReaderLibrary();
  support::TempLibrary lib;
  support::Rows persons, writings, sections, paragraphs, references, pictures;
  void write();  // writes the tables, templates and start page (run() does it once)
  bool written = false;
};

// The window over the library, with the scripted ports.
struct ReaderRun {
  explicit ReaderRun(ReaderLibrary& library, bool open = true);
  ReaderLibrary& library;
  xbase::Session session;
  support::ScriptedUi ui;
  support::ScriptedBrowser browser;
  support::ScriptedEnvironment clock;
  common::PublicState state;
  common::Env env;
  std::unique_ptr<MainWindow> window;

  // The url and title fields of historyt, trimmed, in table order.
  std::vector<std::string> history_urls();
  std::vector<std::string> history_titles();
  std::string last_navigation() const;
  std::string read(const std::string& path) const;  // a page file's text ("#anchor" dropped)
  std::string start_page() const;
};

}  // namespace tessarine::reader::testing
