#include "reader/result_batches.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <system_error>

#include "reader/main_window.h"
#include "xbase/session.h"
#include "xbase/table.h"

namespace tessarine::reader {

namespace fs = std::filesystem;

struct ResultBatches::Job {
  MainWindow* window = nullptr;
  ResultsRest rest;
  std::string page;  // the page of the list's first rows
  std::string base;  // the piece files' path without "-<n>.js"
  std::string template_name;
  std::string code;  // the template as Lua code, converted once
  platform::Variables vars;
  std::weak_ptr<xbase::Table> results;  // linkpar2 as the list was started on
  std::size_t written = 0;              // rows of it written (the rows the pages show so far)
  std::size_t next = 0;                 // the first row of `rest` not yet written
  int piece = 1;
  bool complete = false;  // every row written
};

namespace {

constexpr int kWhileLoadingMs = 50, kBetweenPiecesMs = 5;

constexpr const char* kCutShort =
    "<p class=\"words\">The rest of these results was not written: a later search took their place. "
    "Search again to see them all.</p>";

// Written beside its place and renamed into it, so that the page never reads half a piece.
bool write_piece(const std::string& base, int piece, const std::string& html, bool last) {
  const std::string path = base + "-" + std::to_string(piece) + ".js";
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << "resultPiece(" << piece << ", " << js_string(html) << ", " << (last ? "true" : "false") << ");\n";
    if (!out.flush()) {
      std::error_code ec;
      fs::remove(part, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  if (ec) fs::remove(part, ec);
  return !ec;
}

}  // namespace

std::string js_string(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  out += '"';
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '<': out += "\\x3C"; break;  // never "</script>" or "<!--" in the literal
      default:
        if (b < 0x20 || b == 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", b);
          out += hex;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string ResultBatches::base_of(const std::string& page_path) {
  fs::path p(page_path);
  return (p.parent_path() / p.stem()).string();
}

void ResultBatches::start(MainWindow& window, ResultsRest rest, const std::string& page_path,
                         const std::string& template_name, const platform::Variables& page_vars) {
  stop();
  if (rest.empty()) return;
  auto job = std::make_shared<Job>();
  job->window = &window;
  job->rest = std::move(rest);
  job->page = page_path;
  job->base = base_of(page_path);
  job->template_name = template_name;
  job->vars = page_vars;
  const std::string text = window.page_template(template_name);
  if (text.empty()) return;  // the window has said why
  job->code = platform::PageEngine::convert(text);
  xbase::WorkArea* results = window.session().find("linkpar2");
  if (!results) return;
  job->results = results->shared_table();
  job->written = results->reccount();
  last_ = job;
  job_ = std::move(job);
  if (!window.view.later) {
    while (job_ && step(*job_)) {
    }
    job_.reset();
    return;
  }
  schedule();
}

void ResultBatches::schedule() {
  std::weak_ptr<Job> weak = job_;
  // The engine's own work on the window's thread comes in many short turns: a piece between
  // every two of them would make a page that is loading (the list's own first screen, or the
  // page of the reader's next click) wait for piece after piece. So no piece is written while a
  // page loads, and between two pieces the thread is left free a while.
  MainWindow& window = *job_->window;
  const bool loading = window.browser().ready_state() != platform::Browser::kReadyComplete;
  window.view.later(loading ? kWhileLoadingMs : kBetweenPiecesMs, [this, weak] {
    std::shared_ptr<Job> job = weak.lock();
    if (!job || job != job_) return;  // stopped, or another list took its place
    if (job->window->browser().ready_state() != platform::Browser::kReadyComplete) {
      schedule();
      return;
    }
    bool more = false;
    try {
      more = step(*job);
    } catch (const std::exception& e) {
      write_piece(job->base, job->piece, kCutShort, true);
      job_.reset();
      job->window->env().ui.message("The rest of the search results could not be written: " + std::string(e.what()));
      return;
    }
    if (more)
      schedule();
    else
      job_.reset();
  });
}

void ResultBatches::finish() {
  // Taken from the timer's hands: a piece it still has queued finds the job gone.
  std::shared_ptr<Job> job = std::move(job_);
  if (!job) return;
  auto& ui = job->window->env().ui;
  ui.transient("Writing the rest of the search results...");
  try {
    while (step(*job)) ui.process_events();
  } catch (const std::exception& e) {
    write_piece(job->base, job->piece, kCutShort, true);
    ui.transient("");
    job->window->env().ui.message("The rest of the search results could not be written: " + std::string(e.what()));
    return;
  }
  ui.transient("");
}

std::string ResultBatches::whole_page() const {
  if (!last_ || !last_->complete || job_) return {};
  xbase::WorkArea* area = last_->window->session().find("linkpar2");
  std::shared_ptr<xbase::Table> held = last_->results.lock();
  if (!area || !held || area->shared_table() != held || area->reccount() != last_->written) return {};
  return last_->page;
}

bool ResultBatches::write_whole(const std::string& path) {
  if (whole_page().empty()) return false;
  MainWindow& window = *last_->window;
  platform::Variables vars = last_->vars;
  vars.set("resultmore", xbase::Value(""));
  platform::PageResult page = window.run_page_code(last_->code, last_->template_name, vars);
  if (!page.ok) {
    window.env().ui.transient(page.error);
    return false;
  }
  return window.road().write_page(path, page.html);
}

void ResultBatches::stop() {
  last_.reset();  // another list takes its place
  if (!job_) return;
  write_piece(job_->base, job_->piece, kCutShort, true);
  job_.reset();
}

bool ResultBatches::step(Job& job) {
  MainWindow& window = *job.window;
  xbase::WorkArea* area = window.session().find("linkpar2");
  std::shared_ptr<xbase::Table> held = job.results.lock();
  // Another list in its place (or this one written to by someone else): what is left is not
  // this list's to write.
  if (!area || !held || area->shared_table() != held || area->reccount() != job.written) {
    write_piece(job.base, job.piece, kCutShort, true);
    return false;
  }
  const std::size_t count = std::min(kPieceRows, job.rest.rows.size() - job.next);
  const std::vector<xbase::Value> words{xbase::Value(job.rest.word1), xbase::Value(job.rest.word2)};
  held->append_copies(*job.rest.linkpar, std::span(job.rest.rows).subspan(job.next, count), words);
  area->go(job.written + 1);
  platform::Variables vars = job.vars;
  vars.set("resultpiece", xbase::Value(static_cast<double>(job.piece)));
  vars.set("resultshown", xbase::Value(static_cast<double>(job.written)));
  platform::PageResult page = window.run_page_code(job.code, job.template_name, vars);
  area->go_top();
  job.written += count;
  job.next += count;
  const bool last = job.next >= job.rest.rows.size();
  if (!page.ok) {
    window.env().ui.transient(page.error);
    write_piece(job.base, job.piece, kCutShort, true);
    return false;
  }
  if (!write_piece(job.base, job.piece, page.html, last))
    throw xbase::XbaseError("the file " + job.base + "-" + std::to_string(job.piece) + ".js cannot be written");
  job.complete = last;
  ++job.piece;
  return !last;
}

}  // namespace tessarine::reader
