// The report navigator's one entry, runreport: a report-type code and a key become one preview
// document (one or more report forms rendered over the cursors the code builds), handed to the
// previewer under a caption.
//
// Each family of codes lives in its own file and fills the dispatch table from one static
// registration function (register_<family>_reports); report_dispatch.cpp calls them all, once,
// from register_all_reports. A code without a handler renders nothing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/env.h"
#include "platform/page_engine.h"
#include "platform/previewer.h"

namespace tessarine::navigator {

// What a handler works with while it builds its document.
struct ReportRun {
  common::Env& env;
  platform::PageEngine& engine;
  platform::ReportListener& listener;
  platform::Previewer* viewer;  // the previewer window that receives the document (toviewer)
  int code = 0;                 // tnreporttype
  std::string key;              // tupar1, always text
  std::optional<std::string> caption;  // lcpagecaption; none leaves the tab without a caption

  // The key read as an id: its numeric value; text that is no number gives 0.
  long long id() const;
  // The key with its blanks trimmed (names, periods, subjects, kinds, categories).
  std::string name() const;
  // Renders the report form `form` over the cursor `alias`; false (and nothing written) when
  // the form or the cursor is missing. The listener's error() tells why.
  bool render(std::string_view form, std::string_view alias);
};

using ReportHandler = std::function<void(ReportRun&)>;

class ReportTable {
 public:
  // Registers `code`; a second registration of the same code replaces the first.
  void add(int code, ReportHandler handler);
  void add_range(int first, int last, const ReportHandler& handler);
  const ReportHandler* find(int code) const;
  bool has(int code) const { return find(code) != nullptr; }
  std::size_t size() const { return handlers_.size(); }

 private:
  std::map<int, ReportHandler> handlers_;
};

// The families' registration functions (one per file).
void register_master_reports(ReportTable& table);     // code 0
void register_catalogue_reports(ReportTable& table);  // catalogue and index codes
void register_writing_reports(ReportTable& table);    // writing, section and paragraph codes
// Families in files of their own; each is defined in its file and called from
// register_all_reports (report_dispatch.cpp) by adding one line there.
void register_search_reports(ReportTable& table);    // search reports and the interlinear view
void register_history_reports(ReportTable& table);   // history, doctrine, image and Mass codes
void register_bookmark_reports(ReportTable& table);  // bookmark, preference, quotation, import codes

// The table with every family registered (built on first use).
const ReportTable& report_table();
void register_all_reports(ReportTable& table);

// What the navigator needs beyond the Env: the script-page engine for the report forms (with
// the report-expression functions registered) and a way to make a new previewer window (code 0
// opens one each time).
struct Navigator {
  common::Env& env;
  platform::PageEngine& engine;
  std::function<platform::Previewer*()> new_previewer;  // owned by whoever makes it
  // Called with a code that has no handler, or a form that failed; shown to the user.
  std::string last_error;
};

// A hyperlink of a report form: "lnkx://report/<code>/<key, percent-encoded>". Links carry data
// only; the previewer hands a clicked one back and it is parsed, never evaluated.
std::string report_link(long long code, std::string_view key);
struct ReportLink {
  int code = 0;
  std::string key;
};
std::optional<ReportLink> parse_report_link(std::string_view url);

// The numeric value of a key as the reports read ids: its leading number, 0 when it has none.
long long key_number(std::string_view key);

// runreport(tnreporttype, tupar1, toviewer): builds and shows one document. Code 0 (or none)
// makes a new previewer window. Unknown codes show a message and render nothing; the previewer
// still receives the empty document with no caption. Returns the previewer that was used.
platform::Previewer* runreport(Navigator& nav, int tnreporttype = 0, std::string_view tupar1 = {},
                               platform::Previewer* toviewer = nullptr);

}  // namespace tessarine::navigator
