// The road that every council and papal document import runs once its page is processed: the
// document's fix-ups on the staging table ff, then pack and number, stamp each row with the
// writing's identity, merge the rows into the writing's first section in linkpar by paragraph
// number, save ff in the routine's download folder and mark the writing held locally.
//
// A matching paragraph keeps its linkparid and refind (so links to it stay valid through a new
// import); a missing one is appended with the largest linkparid, read once, plus its number.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "platform/progress.h"

namespace tessarine::import {

// Fix-up primitives. Records are named by their numbers as the page processor left them: a
// record marked deleted keeps its number and stays reachable until ff is packed. A number past
// the end of ff throws std::out_of_range.

// Joins records first_line to last_line into last_line (single blanks between the trimmed
// texts), marking the others deleted; nothing when first_line > last_line.
void comb_lines(xbase::Table& ff, std::size_t first_line, std::size_t last_line);
// Marks record n and every record after it deleted.
void cut_from(xbase::Table& ff, std::size_t n);
// Marks record n deleted.
void drop(xbase::Table& ff, std::size_t n);
// Gives record n a fixed text (partext and f1); an empty text keeps it as an empty paragraph.
void rewrite(xbase::Table& ff, std::size_t n, std::string_view text);

// One entry of a document's fix-up list.
struct FixUp {
  enum class Kind { Join, CutFrom, Drop, DropTwoAfter, Rewrite };
  Kind kind = Kind::Drop;
  std::size_t first = 0;
  std::size_t last = 0;
  std::string text;

  static FixUp join(std::size_t first_line, std::size_t last_line) { return {Kind::Join, first_line, last_line, {}}; }
  static FixUp cut(std::size_t n) { return {Kind::CutFrom, n, n, {}}; }
  static FixUp remove(std::size_t n) { return {Kind::Drop, n, n, {}}; }
  // The two records after record n (the council routines' drops after their last join).
  static FixUp drop_two_after(std::size_t n) { return {Kind::DropTwoAfter, n, n + 2, {}}; }
  static FixUp replace(std::size_t n, std::string t) { return {Kind::Rewrite, n, n, std::move(t)}; }
};

// The largest record number that a list reaches (0 for an empty list).
std::size_t last_record_named(const std::vector<FixUp>& fixups);
void apply_fixups(xbase::Table& ff, const std::vector<FixUp>& fixups);

// The writing an import fills, as the download step left writings positioned.
struct WritingRow {
  std::size_t recno = 0;
  long long writingid = 0;
  long long personid = 0;
  std::string link;
  std::string title;  // short title, for messages
};
WritingRow current_writing(common::Env& env);

// The common steps, one by one, for routines that put their own step in place of one of them.
// Removes the rows marked deleted and numbers the others 1 to n in par.
void pack_and_number(common::Env& env);
// Sets personid, writingid, book, bookseq (the document's year) and link1 in every ff row.
void stamp_ff(common::Env& env, const WritingRow& writing, std::string_view book, long long year);
// The writing's first section in the sections table's current order, or 0.
long long first_section(common::Env& env, long long writingid);
// Sets every ff row's sectionid and merges the rows into linkpar by (sectionid, par).
void merge_paragraphs(common::Env& env, long long sectionid);
// Copies ff with its tag to ff.dbf in the folder of the page (replacing an earlier copy there
// in whatever case its name was written) and closes ff.
void save_ff(common::Env& env, const std::filesystem::path& page);
// writings.web of the row blank: held locally.
void mark_held_locally(common::Env& env, const WritingRow& writing);

// The download step of a single document (tcenc2down) under the progress window `bar`, which
// the caller has shown, with its Cancel offered while the page is fetched. Empty text when no
// writing has the routine or the page could not be fetched (after the step's message), or
// after a Cancel (after a message that says so); the library has not changed then.
std::string download_with_cancel(common::Env& env, platform::ThermometerBar& bar, const std::string& name);

// One council or papal document routine.
struct DocumentImport {
  std::string name;  // the routine's own name, passed to the download step
  std::function<std::string(common::Env&, const std::string&)> processor;
  std::vector<FixUp> fixups;
  std::function<void(common::Env&)> after_pack;  // optional work on the packed rows
  std::string book;                              // "CN" or "POPE"
  long long year = 0;
  // Optional: the routine's own step in place of the merge into the first section, given that
  // section; it returns whether the writing now holds its text (held locally only then).
  std::function<bool(common::Env&, long long sectionid)> merge;
};

// Runs the whole road. False, with the user told why, when no writing has the routine, the page
// could not be fetched, the writing has no section or the page came shorter than its fix-ups
// need; nothing in the library changes then and the writing stays read online.
bool import_document(common::Env& env, const DocumentImport& doc);

// A batch runner: runs `count` document routines in turn under the progress window, the bar at
// the whole part of i / count * 100 after the i-th. Cancel stops the batch at the next fetch
// (between routines or during a transfer); the routine then fetching has changed nothing, the
// ones before it stay imported, and the message says where it stopped. True when every routine
// succeeded.
bool run_batch(common::Env& env, std::size_t count, const std::function<bool(std::size_t i)>& run_one);

}  // namespace tessarine::import
