// A small library of two translations for the Bible tab and the Strong's pages, and a reader
// window opened over it with scripted ports.
//
// sections, in table order (reading order):
//   100, 101   writing 10 (an essay, before the Bibles)
//   1001 Genesis 1, 1002 Genesis 2, 1003 Judges 1, 1004 John 3, 1005 Jude 1   writing 811 (KJV)
//   2001 John 3, 2002 Genesis 1                                             writing 814 (WEB)
// Writing 900 "Bible Study" is a Bible by its record type but has no translation box.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/public_state.h"
#include "reader/main_window.h"
#include "support/fixture.h"
#include "support/scripted_browser.h"
#include "support/scripted_clock.h"
#include "support/scripted_ui.h"
#include "xbase/session.h"

namespace tessarine::reader::testing {

// Paragraph ids of the fixture's verses.
inline constexpr long long kKjvJohn316 = 5016, kKjvJohn317 = 5017, kWebJohn316 = 6016, kKjvGenesis11 = 5001,
                           kKjvJude11 = 5201, kKjvJudges11 = 5101;
// The pictures of the essays' writer and of the second translation (the KJV has none).
inline constexpr long long kWriterPortrait = 7, kWebPicture = 8;

// A section template that prints what the chapter page hands it, one value per line.
extern const char* const kProbeSectionTemplate;

struct BibleLibrary {
  BibleLibrary();
  // Writes the tagged text: rows of (linkparid, bookseq, book, chapter, verse, engtext, partext).
  void greek(const support::Rows& rows);
  // Copies a template of the sample library (library/<name>) into the fixture.
  void library_template(const std::string& name);

  support::TempLibrary lib;
};

// A reader window over a fixture library, opened as the program opens it.
struct Reader {
  explicit Reader(const std::filesystem::path& folder);

  // The text of the page the browser shows (the last page file it went to).
  std::string page() const;
  std::size_t history_rows();

  xbase::Session session;
  support::ScriptedUi ui;
  support::ScriptedBrowser browser;
  support::ScriptedEnvironment clock;
  common::PublicState state;
  common::Env env;
  std::unique_ptr<MainWindow> window;
};

// The rows a list shows, as texts.
std::vector<std::string> list_texts(xbase::Session& session, const ListBox& list);

std::string read_file(const std::filesystem::path& file);

}  // namespace tessarine::reader::testing
