// The rest of a long result list, written after its page is on show. The search writes the first
// rows to `linkpar2` and the page shows them at once; each piece then appends its rows to
// `linkpar2` and renders them through the page's template into a script file beside the page
// ("<page>-<n>.js"), which the page takes in as the reader scrolls towards its end. A piece takes
// a few milliseconds of the window's thread, and the window answers what came in meanwhile
// before it writes the next. A window without a way to run work later (a headless one) writes
// every piece at once.
//
// A piece is written only while `linkpar2` is still the table the list was started on; once
// another search or list has replaced it, a last piece says that the list was cut short, so that
// the page never waits for pieces that will not come.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/variables.h"
#include "reader/search.h"

namespace tessarine::reader {

class MainWindow;

class ResultBatches {
 public:
  // Rows in a piece: a whole number of the page's runs of a hundred.
  static constexpr std::size_t kPieceRows = 2000;

  // The files of a page's pieces are named after the page: "<stem>-<n>.js" beside it.
  static std::string base_of(const std::string& page_path);

  // Starts writing `rest` for the page at `page_path`, whose first part shows the `shown` rows
  // of `linkpar2` written so far; `page_vars` are the page method's variables it was made with.
  // A list still being written for an earlier page is cut short first.
  void start(MainWindow& window, ResultsRest rest, const std::string& page_path, const std::string& template_name,
             const platform::Variables& page_vars);
  // Cuts the list being written short (its page is told so); nothing when none is.
  void stop();
  bool pending() const { return job_ != nullptr; }
  // Writes what is left of the list being written now, piece after piece, letting the window
  // answer between them: a print or an export of its page needs every row.
  void finish();
  // The page of the list written last while `linkpar2` still holds that list whole (so the
  // list can be written again as one page); "" otherwise.
  std::string whole_page() const;
  // Writes the list of whole_page() as one page at `path`, every row in it and no pieces to
  // take in; false when it cannot (the window has said why).
  bool write_whole(const std::string& path);

 private:
  struct Job;
  // Writes the next piece; false when the list is complete or was cut short.
  static bool step(Job& job);
  void schedule();
  std::shared_ptr<Job> job_;
  std::shared_ptr<Job> last_;  // the list written last, kept once it is complete
};

// A text as a JavaScript string literal (in double quotes), byte for byte; bytes above 127 stay
// as they are, read in the page's own code page.
std::string js_string(const std::string& text);

}  // namespace tessarine::reader
