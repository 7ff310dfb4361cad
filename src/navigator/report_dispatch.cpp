#include "navigator/report_dispatch.h"

#include <cctype>
#include <cstdlib>
#include <exception>

#include "navigator/report_expressions.h"
#include "navigator/report_queries.h"
#include "xbase/text.h"

namespace tessarine::navigator {

namespace {
constexpr std::string_view kLinkPrefix = "lnkx://report/";
}

long long key_number(std::string_view key) {
  std::string t = xbase::trim(key);
  // Only the leading number counts, as the old runtime's VAL did ("12abc" is 12, "abc" is 0).
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  std::size_t digits = i;
  while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) ++digits;
  if (digits == i) return 0;
  return xbase::Value(t.substr(0, digits)).integer();  // kNoNumber beyond the 64-bit range
}

long long ReportRun::id() const { return key_number(key); }
std::string ReportRun::name() const { return xbase::trim(key); }

bool ReportRun::render(std::string_view form, std::string_view alias) {
  if (listener.run(form, alias)) return true;
  // A broken or missing form is told, and the forms after it still render.
  env.ui.transient(listener.error());
  return false;
}

void ReportTable::add(int code, ReportHandler handler) { handlers_[code] = std::move(handler); }

void ReportTable::add_range(int first, int last, const ReportHandler& handler) {
  for (int c = first; c <= last; ++c) add(c, handler);
}

const ReportHandler* ReportTable::find(int code) const {
  auto it = handlers_.find(code);
  return it == handlers_.end() ? nullptr : &it->second;
}

void register_all_reports(ReportTable& table) {
  register_master_reports(table);
  register_catalogue_reports(table);
  register_writing_reports(table);
  register_search_reports(table);
  register_history_reports(table);
  register_bookmark_reports(table);
  // The other families add their call here, one line each.
}

const ReportTable& report_table() {
  static const ReportTable table = [] {
    ReportTable t;
    register_all_reports(t);
    return t;
  }();
  return table;
}

std::string report_link(long long code, std::string_view key) {
  return std::string(kLinkPrefix) + std::to_string(code) + "/" + platform::url_encode(key);
}

std::optional<ReportLink> parse_report_link(std::string_view url) {
  if (url.size() < kLinkPrefix.size() || !xbase::iequal(url.substr(0, kLinkPrefix.size()), kLinkPrefix)) return {};
  std::string_view rest = url.substr(kLinkPrefix.size());
  std::size_t slash = rest.find('/');
  std::string_view code = rest.substr(0, slash);
  if (code.empty() || code.size() > 9) return {};
  for (char c : code)
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  ReportLink link;
  link.code = std::atoi(std::string(code).c_str());
  if (slash != std::string_view::npos) link.key = platform::url_decode(rest.substr(slash + 1));
  return link;
}

void register_master_reports(ReportTable& table) {
  // Code 0, the master index: every master row by masterid.
  table.add(0, [](ReportRun& run) {
    master_index(run.env.session);
    run.render("masterindex", "masterindex");
    run.caption = "Master";
  });
}

platform::Previewer* runreport(Navigator& nav, int tnreporttype, std::string_view tupar1,
                               platform::Previewer* toviewer) {
  common::Env& env = nav.env;
  // No code, or code 0: a new previewer window with the master index, also when a link passes 0.
  if (tnreporttype == 0 || !toviewer) {
    platform::Previewer* fresh = nav.new_previewer ? nav.new_previewer() : nullptr;
    if (fresh) toviewer = fresh;
  }
  if (!toviewer) toviewer = env.previewer;
  if (!toviewer) {
    env.ui.message("There is no report previewer to show the report in.", "Tessarine");
    return nullptr;
  }
  toviewer->create();

  nav.engine.set_session(&env.session);
  nav.engine.set_public(&env.state.vars);
  register_report_functions(nav.engine, env);
  platform::ReportListener listener(nav.engine, env.session, env.home());
  ReportRun run{env, nav.engine, listener, toviewer, tnreporttype, std::string(tupar1), std::nullopt};
  nav.last_error.clear();
  if (listener.ok()) {
    const ReportHandler* handler = report_table().find(tnreporttype);
    if (!handler) {
      nav.last_error = "There is no report of type " + std::to_string(tnreporttype) + ".";
      env.ui.message(nav.last_error, "Tessarine");
    } else {
      // The report's tables stay open after it; only the selection is the caller's.
      try {
        (*handler)(run);
      } catch (const std::exception& e) {
        // A failing report must not take the previewer down: what it rendered so far is shown.
        nav.last_error = "Report " + std::to_string(tnreporttype) + " failed: " + e.what();
        env.ui.message(nav.last_error, "Tessarine");
      }
    }
  } else {
    nav.last_error = listener.error();
    env.ui.transient(listener.error());
  }

  toviewer->set_toolbar_mode(2);
  platform::ReportDocument document = listener.document();
  const bool new_tab = env.state.vars.has("mnewtab") && env.state.vars.logical("mnewtab");
  toviewer->show_document(document, run.caption.value_or(std::string()), new_tab);
  if (!toviewer->visible()) toviewer->show_modal();
  return toviewer;
}

}  // namespace tessarine::navigator
