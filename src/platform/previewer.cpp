/*
 * Renders report templates into HTML fragments and joins them into one printable page. Each
 * successful run() adds a fragment and its form's name to two parallel lists, and document() wraps
 * the fragments in a fixed head and foot. A failed run leaves both lists alone and puts its reason
 * in error_.
 */
#include "platform/previewer.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/page_engine.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::platform {

namespace fs = std::filesystem;

namespace {

// The frame of every preview document: printable pages, the forms' common look.
constexpr const char* kHead = R"(<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<title>Print Preview</title>
<style>
body { font-family: Georgia, "Times New Roman", serif; color: #000000; background: #ffffff; margin: 0.6in; line-height: 1.4; }
@page { size: letter; margin: 0.6in; }
</style>
</head>
<body>
)";
constexpr const char* kFoot = "</body>\n</html>\n";

}  // namespace

ReportListener::ReportListener(PageEngine& engine, xbase::Session& session, fs::path forms_folder)
    : engine_(engine), session_(session), folder_(std::move(forms_folder)) {
  // The error_code overload turns an unreadable path into false instead of an exception, so
  // construction succeeds and ok() reports the problem.
  std::error_code ec;
  ok_ = fs::is_directory(folder_, ec);
  if (!ok_) error_ = "The report forms' folder " + folder_.string() + " is missing";
}

bool ReportListener::run(std::string_view form_name, std::string_view alias) {
  error_.clear();
  // The message is built again because the clear above has just wiped the one set by the
  // constructor.
  if (!ok_) {
    error_ = "The report forms' folder " + folder_.string() + " is missing";
    return false;
  }
  std::string file_name = std::string(form_name) + kExtension;
  fs::path file = xbase::find_file(folder_, file_name);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error_ = "The report form " + file_name + " is missing from " + folder_.string();
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  xbase::WorkArea* cursor = session_.find(alias);
  if (!cursor) {
    error_ = "The report form " + file_name + " has no " + std::string(alias) + " to run over";
    return false;
  }
  // The form runs over its cursor from the first row, as the selected table.
  session_.select(alias);
  cursor->go_top();
  std::string name(alias);
  // The lambda owns a copy of the alias, since the engine can hold the function after run()
  // returns, when the string_view may no longer be valid.
  engine_.register_function("reportcursor", [name](const PageEngine::Values&) {
    return PageEngine::Values{xbase::Value(name)};
  });
  PageResult page = engine_.render(text.str(), file_name);
  if (!page.ok) {
    error_ = page.error;
    return false;
  }
  // Reached only after a successful render, so the two lists keep the same length and order.
  forms_.push_back(std::string(form_name));
  parts_.push_back(std::move(page.html));
  return true;
}

ReportDocument ReportListener::document() const {
  ReportDocument d;
  d.forms = forms_;
  d.html = kHead;
  for (const auto& part : parts_) d.html += part;
  d.html += kFoot;
  return d;
}

}  // namespace tessarine::platform
