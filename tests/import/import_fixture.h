// A small library for the import tests: writings, sections and linkpar with the fields the
// import road reads, the staging table ff as the start makes it, a scripted user interface,
// and helpers that write fixture pages and read ff back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/public_state.h"
#include "support/fixture.h"
#include "support/scripted_ui.h"
#include "xbase/session.h"

namespace tessarine::import::testing {

class ImportLibrary {
 public:
  ImportLibrary();

  support::TempLibrary lib;
  xbase::Session session;
  support::ScriptedUi ui;
  common::PublicState state;
  common::Env env;

  // (writingid, personid, titleshort, web, routine, link)
  void writings(const support::Rows& rows);
  // (sectionid, writingid, subtitle1)
  void sections(const support::Rows& rows);
  // (linkparid, sectionid, writingid, personid, partext, par, refind)
  void linkpar(const support::Rows& rows);
  // Creates ff empty with its tag, as the start does.
  void createff();

  // A page in the library's folder.
  std::string page(const std::string& name, const std::string& html);
};

// The partext of every row of a table, in record order.
std::vector<std::string> texts(const xbase::Table& t);
// A document page: a title, then one "<p>...</p>" per paragraph, one per source line.
std::string document_page(const std::string& title, const std::vector<std::string>& paragraphs,
                          const std::string& head_extra = {});
// Every row's field (trimmed, as Windows-1252 bytes) as Debian's python3-dbf reads the table,
// decoding it as Windows-1252: a reader independent of ours, which refuses bytes the code page
// lacks. Nothing when python3-dbf is not installed; "FAILED ..." as the only row when it fails.
std::optional<std::vector<std::string>> python_dbf_texts(const std::filesystem::path& table, const std::string& field);

// "R0001 alpha", "R0002 alpha", ... the labels of generated paragraphs.
std::vector<std::string> labels(int count, int from = 1);

}  // namespace tessarine::import::testing
