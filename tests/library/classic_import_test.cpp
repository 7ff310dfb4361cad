// The classic-book import on a copy of the sample library, its pages served on loopback: the new
// writing takes its writer from the writer's other book, which the library holds, and the reader
// lists it under that writer once the program has started over the library again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/public_state.h"
#include "import/classic_book.h"
#include "import/converters.h"
#include "reader/main_window.h"
#include "startup/demo.h"
#include "support/loopback_server.h"
#include "support/scripted_browser.h"
#include "support/scripted_ui.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace fs = std::filesystem;
using namespace tessarine;

namespace {

// Answers No to every question (the start's restore and download offers) and OK to the rest.
class NoUi : public support::ScriptedUi {
 public:
  platform::Answer message(const platform::MessageBox& box) override {
    if (box.buttons == platform::Buttons::Ok) {
      texts.push_back(box.text);
      return platform::Answer::Ok;
    }
    return platform::Answer::No;
  }
  std::vector<std::string> texts;
};

std::string page(const std::string& title, const std::vector<std::string>& paragraphs) {
  std::string html = "<html>\n<head>\n<title>" + title + "</title>\n</head>\n<body>\n";
  for (const std::string& p : paragraphs) html += "<p>" + p + "</p>\n";
  return html + "</body>\n</html>\n";
}

std::vector<std::string> shown(xbase::Session& s, const reader::ListBox& list) {
  std::vector<std::string> out;
  for (const auto& r : reader::list_rows(s, list)) out.push_back(r.text);
  return out;
}

}  // namespace

TEST(SampleLibrary, ClassicBookImportIsListedUnderItsWriter) {
  const fs::path copy = fs::temp_directory_path() / ("tessarine_library_classic" + std::to_string(::getpid()));
  fs::remove_all(copy);
  fs::copy(TESSARINE_LIBRARY_HOME, copy, fs::copy_options::recursive);

  support::LoopbackServer server;
  const std::string book = import::classic_book_settings().book_title;
  server.page("/everlast/tc-index.htm",
              "<html>\n<body>\n<a href=\"one.htm\">One</a><br>\n<a href=\"appenb.htm\">Appendix</a><br>\n"
              "<p>List of Books</p>\n</body>\n</html>\n");
  server.page("/everlast/one.htm", page("One", {"The first paragraph of the book.", "The second one."}));
  server.page("/everlast/appenb.htm", page("Appendix", {"Nav", "Appendix nav. The appendix itself."}));
  {
    xbase::Session session(copy);
    NoUi ui;
    common::PublicState state;
    state.declare();
    state.set_home(copy);
    common::Env env(session, ui, state);
    env.site_prefix = [&](std::string_view) { return server.prefix(); };
    ASSERT_TRUE(import::tceverlast(env)) << (ui.texts.empty() ? "" : ui.texts.back());
    EXPECT_TRUE(ui.texts.empty()) << ui.texts.front();
  }

  // The program started again over the library: its repairs run, then the window opens.
  xbase::Session session(copy);
  NoUi ui;
  support::ScriptedBrowser browser;
  common::PublicState state;
  common::Env env(session, ui, state);
  env.site_prefix = [&](std::string_view) { return server.prefix(); };
  std::vector<std::string> writings_of_writer;
  std::string first_page;
  startup::StartupHooks hooks;
  hooks.change_directory = false;
  hooks.main_window = [&](common::Env& e) {
    reader::MainWindow window(e, browser);
    window.open();
    auto& tab = window.writings;
    // The writer of the template: the writer of the book the new one copies.
    xbase::Table& writings = e.session.use("writings").table();
    long long writer = 0;
    for (std::size_t r = 1; r <= writings.record_count(); ++r)
      if (xbase::trim(writings.get(r, "titleshort").text()) == book) writer = writings.get(r, "personid").integer();
    EXPECT_NE(writer, 0);
    std::string name;
    xbase::Table& person = e.session.use("person").table();
    for (std::size_t r = 1; r <= person.record_count(); ++r)
      if (person.get(r, "personid").integer() == writer) name = xbase::trim(person.get(r, "father1").text());
    for (const auto& row : reader::list_rows(e.session, tab.lstWriters))
      if (row.text == name) tab.writers_click(window, row.recno);
    writings_of_writer = shown(e.session, tab.lstWritings);
    for (const auto& row : reader::list_rows(e.session, tab.lstWritings))
      if (row.text == book) tab.writings_click(window, row.recno);
    first_page = browser.navigations().empty() ? std::string() : browser.navigations().back();
    return 0;
  };
  startup::demo(env, hooks);
  EXPECT_TRUE(std::find(writings_of_writer.begin(), writings_of_writer.end(), book) != writings_of_writer.end());
  EXPECT_TRUE(std::find(writings_of_writer.begin(), writings_of_writer.end(),
                        import::classic_book_settings().template_title) != writings_of_writer.end());
  ASSERT_FALSE(first_page.empty());
  EXPECT_NE(import::read_page(first_page.substr(0, first_page.find('#'))).find("The first paragraph of the book."),
            std::string::npos);
  session.close_all();
  fs::remove_all(copy);
}
