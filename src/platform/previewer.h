// The report previewer port and the listener that renders report forms into one document.
//
// A report form is a template of the script-page engine (see page_engine.h) kept as a file
// "<name>.rpf" in the forms folder (the home folder). The listener selects the cursor a form is
// run over and puts it on its first row; the form walks it with rows(reportcursor()) (or by its
// alias) and writes a fragment of HTML. Several forms run into one listener follow one another
// in one document, without a page break between them.
//
// The previewer shows documents in tabs (a new tab, or in place of the current tab's document),
// can be shown modally, and prints its current document or saves it as PDF. src/gui implements
// it with Qt; tests/support has a scripted one that records what it was given.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::xbase {
class Session;
}

namespace tessarine::platform {

class PageEngine;

// One preview document: the forms rendered into it, in order, and the whole HTML (Windows-1252).
struct ReportDocument {
  std::vector<std::string> forms;
  std::string html;
};

class ReportListener {
 public:
  static constexpr const char* kExtension = ".rpf";

  // Renders with `engine` (which sees `session`'s tables) the forms found in `forms_folder`.
  ReportListener(PageEngine& engine, xbase::Session& session, std::filesystem::path forms_folder);

  // False when the listener could not be prepared (no forms folder): nothing can be rendered.
  bool ok() const { return ok_; }
  // Runs the form `form_name` over the open table or cursor `alias` into the document, without
  // ending it. False, with error() telling why, when the form is missing or fails, or the cursor
  // is not open; the document then keeps what earlier forms wrote.
  bool run(std::string_view form_name, std::string_view alias);
  const std::string& error() const { return error_; }
  // The document so far, as a whole page.
  ReportDocument document() const;

 private:
  PageEngine& engine_;
  xbase::Session& session_;
  std::filesystem::path folder_;
  bool ok_ = false;
  std::string error_;
  std::vector<std::string> forms_;
  std::vector<std::string> parts_;
};

class Previewer {
 public:
  virtual ~Previewer() = default;

  // Makes the previewer window when it is not there yet (an existing one keeps its tabs).
  virtual void create() = 0;
  // The toolbar's mode: 0 hides it; any other mode shows print, save and close.
  virtual void set_toolbar_mode(int mode) = 0;
  // Shows a document under a caption: in a new tab, or in place of the current tab's document
  // (in a new tab when there is none).
  virtual void show_document(const ReportDocument& document, const std::string& caption, bool new_tab) = 0;
  virtual std::size_t tab_count() const = 0;
  virtual bool visible() const = 0;
  // Shows the window modally and returns when the user has closed it.
  virtual void show_modal() = 0;
  // Saves the current tab's document as a PDF file; false when there is none or it failed.
  virtual bool save_pdf(const std::filesystem::path& file) = 0;
};

}  // namespace tessarine::platform
