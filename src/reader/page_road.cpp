#include "reader/page_road.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "xbase/text.h"

namespace tessarine::reader {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

constexpr std::size_t kUrlWidth = 250;
constexpr std::size_t kTitleWidth = 100;
constexpr int kWaitState = 4;
// This counts rounds, not milliseconds: a round also lasts as long as the events handled in it.
constexpr int kWaitRounds = 8000;

// Eight characters of base 36 from a number (its low digits).
std::string base36(std::uint64_t n) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s(8, '0');
  // The digits are filled from the right, so 37 becomes "00000011". Whatever does not fit in eight
  // digits is dropped.
  for (int i = 7; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = digits[n % 36];
    n /= 36;
  }
  return s;
}

// A local path from what the browser reports: a path as it is, a file:// address as its path.
std::string local_path(std::string_view address) {
  std::string a(address);
  if (a.size() >= 7 && xbase::iequal(std::string_view(a).substr(0, 7), "file://")) {
    a = platform::url_decode(a.substr(7));
    // A file address may name the host before the path: "localhost/tmp/a.htm" is cut to
    // "/tmp/a.htm".
    if (a.size() >= 9 && xbase::iequal(std::string_view(a).substr(0, 9), "localhost")) a = a.substr(9);
  }
  return platform::split_file_target(a).path;
}

}  // namespace

// Opens the table on first use, creating it when the folder has none. An area that is already open
// is returned with its position untouched, because back and forward depend on the current row. The
// guard restores the caller's selected table.
xbase::WorkArea& PageRoad::historyt() {
  auto& s = env_.session;
  if (xbase::WorkArea* h = s.find("historyt")) return *h;
  xbase::Session::SelectGuard keep(s);
  std::error_code ec;
  if (!fs::is_regular_file(xbase::find_file(s.folder(), "historyt.dbf"), ec)) {
    s.create("historyt", {{"url", xbase::FieldType::Character, static_cast<int>(kUrlWidth), 0},
                          {"title", xbase::FieldType::Character, static_cast<int>(kTitleWidth), 0}});
  }
  xbase::WorkArea& h = s.use("historyt");
  h.go_bottom();
  return h;
}

void PageRoad::clear_history() {
  auto& s = env_.session;
  xbase::Session::SelectGuard keep(s);
  xbase::close_if_open(s, "historyt");
  std::error_code ec;
  if (!fs::is_regular_file(xbase::find_file(s.folder(), "historyt.dbf"), ec)) {
    // This call only makes the missing file. The table is closed again so that it can be reopened
    // exclusively for the zap.
    historyt();
    s.close("historyt");
  }
  // Emptied at every start before anything reads it: a scratch table.
  xbase::WorkArea& h = s.reopen("historyt", xbase::OpenMode::Exclusive);
  h.table().set_durability(xbase::Durability::Scratch);
  h.zap();
  // full_ is indexed by record number, so it has to be emptied along with the rows.
  full_.clear();
  walking_to_.clear();
}

// Record numbers start at 1, while full_ starts at 0. The full address is preferred to the
// table's, which may have been cut to the field's width, and a number beyond both gives an empty
// text.
std::string PageRoad::url_of(std::size_t recno) {
  xbase::WorkArea& h = historyt();
  if (recno >= 1 && recno <= full_.size()) return full_[recno - 1];
  if (recno >= 1 && recno <= h.reccount()) return xbase::trim(h.table().get(recno, "url").text());
  return {};
}

void PageRoad::drop_rows_ahead(xbase::WorkArea& h) {
  if (h.eof() || h.bof()) return;
  // Marked, not removed: the rows keep their numbers (and their place in the file for anyone
  // else reading it), and walks pass over them from now on.
  const std::size_t here = h.recno();
  for (h.skip(1); !h.eof(); h.skip(1)) h.delete_row();
  h.go(here);
}

void PageRoad::append_row(const std::string& url, const std::string& title) {
  xbase::WorkArea& h = historyt();
  // A page opened after Back: the pages that were ahead can no longer be walked to, and Back
  // from the new page returns to the one it was opened from.
  drop_rows_ahead(h);
  h.append_blank();
  h.replace("url", Value(url.substr(0, std::min(url.size(), kUrlWidth))));
  std::string t = xbase::trim(title);
  h.replace("title", Value(t.substr(0, std::min(t.size(), kTitleWidth))));
  // The field keeps 250 characters; the walk and the repeat test need the whole address.
  full_.resize(h.recno() - 1);
  full_.push_back(url);
}

std::string PageRoad::getcachefile(const std::string& title) {
  auto& s = env_.session;
  xbase::WorkArea& sections = [&]() -> xbase::WorkArea& {
    xbase::Session::SelectGuard keep(s);
    return s.use("sections");
  }();
  fs::path home = sections.table().path().parent_path();
  env_.state.set_home(home);

  // The name comes from the clock; two pages in one tick, or a name left by an earlier page,
  // move on to the next free name. A name is taken by making its file, so that another program
  // on the same folder making a page in the same tick moves on too rather than share the file.
  fs::path cache = home / "cache";
  std::error_code ec;
  fs::create_directories(cache, ec);
  std::uint64_t n = static_cast<std::uint64_t>(env_.clock->now_millis());
  std::string name, path;
  for (;; ++n) {
    name = base36(n);
    path = (cache / (name + ".htm")).string();
    if (issued_.count(name)) continue;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    if (errno != EEXIST) break;  // a folder that may not be written: writing the page tells
  }
  issued_.insert(name);
  s.set_folder(home);
  append_row(path, title);
  return path;
}

// Zero for either argument stands for its default. The result is false when the rounds run out.
bool PageRoad::waitforreadystate(int state, int limit) {
  if (state == 0) state = kWaitState;
  if (limit == 0) limit = 4000;
  int counter = 0;
  while (browser_.ready_state() != state && counter < limit) {
    // Handling events here keeps the window alive, but their handlers may send the browser
    // elsewhere during the wait. When wait_events returns false, the sleep keeps the loop from
    // spinning.
    if (!env_.ui.wait_events(1)) env_.clock->sleep_ms(1);
    ++counter;
  }
  return counter < limit;
}

// An empty result means failure to the callers, whether the file is missing or has no text. The
// message has been given here, so they just stop.
std::string PageRoad::template_text(const std::string& template_folder, const std::string& template_name) {
  fs::path folder(template_folder);
  fs::path file = xbase::find_file(folder, template_name);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    env_.ui.transient("The page template " + template_name + " is missing from " + folder.string());
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string t = text.str();
  if (t.empty()) env_.ui.transient("The page template " + template_name + " is empty");
  return t;
}

bool PageRoad::write_page(const std::string& path, const std::string& html) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << html;
  if (!out) {
    env_.ui.transient("The page " + path + " could not be written");
    return false;
  }
  return true;
}

bool PageRoad::merge_page(platform::PageEngine& engine, const std::string& template_folder,
                          const std::string& template_name, const std::string& title, const MergeMessages& messages) {
  return merge_page(engine, template_folder, template_name, title, messages, std::string());
}

bool PageRoad::merge_page(platform::PageEngine& engine, const std::string& template_folder,
                          const std::string& template_name, const std::string& title, const MergeMessages& messages,
                          const std::string& anchor) {
  std::string text = template_text(template_folder, template_name);
  if (text.empty()) return false;
  platform::PageResult page = engine.merge(text, template_name);
  if (!page.ok) {
    env_.ui.transient(page.error);
    return false;
  }
  // The cache name is taken only after the merge has succeeded, so a template error leaves no row
  // in the history.
  return show_merged(page.html, getcachefile(title), messages, anchor);
}

// The caller chooses the path, so getcachefile is not called and no history row is added here.
bool PageRoad::merge_page_to_file(platform::PageEngine& engine, const std::string& template_folder,
                                  const std::string& template_name, const std::string& path,
                                  const MergeMessages& messages) {
  std::string text = template_text(template_folder, template_name);
  if (text.empty()) return false;
  platform::PageResult page = engine.merge(text, template_name);
  if (!page.ok) {
    env_.ui.transient(page.error);
    return false;
  }
  return show_merged(page.html, path, messages);
}

// The result tells whether the page was written and sent to the browser. A timeout or a failed
// handover only shows a message and still returns true.
bool PageRoad::show_merged(const std::string& html, const std::string& path, const MergeMessages& messages,
                           const std::string& anchor) {
  if (!write_page(path, html)) return false;
  browser_.navigate(anchor.empty() ? path : path + "#" + anchor);
  if (waitforreadystate(kWaitState, kWaitRounds)) {
    // Events ran while waiting: hand the window over only to the page this method made.
    bool ours = local_path(browser_.location()) == path;
    if (!ours || !browser_.set_ref()) env_.ui.transient(messages.handover_failed);
  } else {
    env_.ui.transient(messages.timeout);
  }
  return true;
}

// Renders the page and returns its path without navigating, so showing it is left to the caller.
std::optional<std::string> PageRoad::script_page(platform::PageEngine& engine, const std::string& template_folder,
                                                 const std::string& template_name, const std::string& title) {
  std::string text = template_text(template_folder, template_name);
  if (text.empty()) return std::nullopt;
  platform::PageResult page = engine.render(text, template_name, env_.session.folder());
  if (!page.ok) {
    env_.ui.transient(page.error);
    return std::nullopt;
  }
  std::string path = getcachefile(title);
  if (!write_page(path, page.html)) return std::nullopt;
  return path;
}

bool PageRoad::script_page_to(platform::PageEngine& engine, const std::string& template_folder,
                              const std::string& template_name, const std::string& path) {
  std::string text = template_text(template_folder, template_name);
  if (text.empty()) return false;
  platform::PageResult page = engine.render(text, template_name, env_.session.folder());
  if (!page.ok) {
    env_.ui.transient(page.error);
    return false;
  }
  return write_page(path, page.html);
}

// Compares the paths folder by folder, not as text, so a file in "cache2" is not taken for one in
// "cache". The cache folder itself does not count as inside.
bool PageRoad::in_cache(const std::string& address) const {
  fs::path cache = env_.state.cache.empty() ? env_.session.folder() / "cache" : env_.state.cache;
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(local_path(address)), ec);
  fs::path c = fs::weakly_canonical(cache, ec);
  // weakly_canonical gives an empty path when it fails, and such an address counts as outside the
  // cache.
  if (p.empty()) return false;
  auto pi = p.begin();
  for (auto ci = c.begin(); ci != c.end(); ++ci, ++pi)
    if (pi == p.end() || *pi != *ci) return false;
  return pi != p.end();
}

void PageRoad::record_address(const std::string& address) {
  if (!walking_to_.empty()) {
    bool walked = local_path(address) == local_path(walking_to_) || address == walking_to_;
    walking_to_.clear();
    // A page shown again by Back or Forward is that row, not a new visit.
    if (walked) return;
  }
  if (in_cache(address)) return;
  xbase::WorkArea& h = historyt();
  // The page on show again (the current row stands on it): no new visit.
  if (!h.eof() && !h.bof() && h.reccount() > 0) {
    const std::string on_show = url_of(h.recno());
    if (on_show.rfind(address, 0) == 0 || local_path(on_show) == local_path(address)) return;
  }
  append_row(address, address);
}

void PageRoad::kept_from_view() {
  xbase::WorkArea& h = historyt();
  if (h.eof() || h.bof()) return;
  const std::size_t here = h.recno();
  h.skip(-1);
  if (h.bof()) h.go(here);
}

void PageRoad::walk_to(const std::string& url) {
  // Always the row's own address: the browser's history forks at every page opened after a
  // Back, and its way back would then skip or repeat the rows.
  walking_to_ = url;
  // walking_to_ must be set before this call, so that record_address can recognise the address
  // when it is reported.
  browser_.navigate(url);
}

void PageRoad::back() {
  xbase::WorkArea& h = historyt();
  if (h.reccount() == 0) return;
  // From the end position, a step back would land on the last row instead of the one before it.
  if (h.eof()) h.go_bottom();
  h.skip(-1);
  // On the first row there is nowhere to go: the position is restored and the browser is left as
  // it is.
  if (h.bof()) {
    h.go_top();
    return;
  }
  walk_to(url_of(h.recno()));
}

void PageRoad::forward() {
  xbase::WorkArea& h = historyt();
  if (h.reccount() == 0) return;
  if (h.eof()) {
    h.go_bottom();
    return;
  }
  h.skip(1);
  // Stepping past the last row returns to it without navigating, so the next Back still starts
  // from the page on show.
  if (h.eof()) {
    h.go_bottom();
    return;
  }
  walk_to(url_of(h.recno()));
}

}  // namespace tessarine::reader
