// The navigator's search dialogs: the text of the whole library (search1), the text of the Bible
// (search2), a Bible passage or one verse's interlinear view (searchb), the titles of writings
// (search3) and the titles of encyclopedia articles (search4). Each is modal and returns nothing:
// Search Now leaves the words and the scope in public variables and closes.
//
// The scope travels twice. The public variables hold it as the filter texts the report forms
// and the user see ("AND ( linkpar.writingid=729 )"); those texts are never parsed or run. The
// dialog's scope() holds the same choice as tests over the query's rows, and the search codes
// filter with those, so a book name or a word is always a value, never part of a condition.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "platform/ui.h"
#include "reader/controls.h"
#include "xbase/query.h"

namespace tessarine::navigator {

// One box of a scope: its control, the condition text the filter shows for it, and the test
// that the condition stands for.
struct ScopeBox {
  std::string name;  // chkBible, chkRSV, ...
  reader::CheckBox box;
  std::string condition;
  xbase::RowPredicate test;
};

// A chapter and verse of a Bible book (verse 0 with has_verse false: the whole chapter).
struct Passage {
  std::string book;  // trimmed
  long long chapter = 0;
  long long verse = 0;
  bool has_verse = false;
};

// What Search Now chose, as tests over the rows of the code's query.
struct SearchScope {
  std::vector<xbase::RowPredicate> any;  // the ticked boxes: a row passes one of them; none ticked, every row
  xbase::RowPredicate also;              // the testament, book or passage condition, when there is one
  std::optional<Passage> passage;        // searchb: the passage asked for
  bool greek = false;                    // searchb's Greek button: show the verse interlinear
  bool admits(const xbase::Row& r) const;
};

// "AND (", the condition of every ticked box in order, ")"; a leading " OR" after "AND (" is
// dropped and an empty "AND ()" is removed, so no box ticked gives an empty text.
std::string filter_text(const std::vector<ScopeBox>& boxes);

// Text compared with a literal as far as the shorter one reaches: < 0, 0 or > 0.
int compare_shorter(std::string_view a, std::string_view b);

// The leading number of a text (0 when it has none), rounded to a whole number.
long long leading_number(std::string_view text);

// The books of the Old ("Old") or New ("New") Testament in bookseq order (at most 100).
std::vector<std::string> testament_books(xbase::Session& s, std::string_view testament);

// What the five dialogs share: the caption and icon, the two word boxes and the scope boxes.
class SearchDialog : public platform::Dialog {
 public:
  static constexpr const char* kCaption = "Search Text";
  static constexpr const char* kIcon = "early.ico";

  reader::Label Label1{"Word or Phrase to Search"};
  reader::TextBox Text1;  // the first word or phrase
  reader::Label Label2{"2nd Word to Search (optional)"};
  reader::TextBox Text2;  // the optional second word
  reader::Button cmdSearch{"Search Now"};
  reader::Button cmdClose{"Close"};
  reader::Button cmdClear{"Clear All"};
  reader::Button cmdSelect{"Select All"};
  std::vector<ScopeBox> boxes;

  // The box of that name (throws std::out_of_range for an unknown name).
  ScopeBox& box(std::string_view name);
  bool has_boxes() const { return !boxes.empty(); }
  // Sets a box as the user's click does (search1 may ask about a download first).
  virtual void tick(std::string_view name, bool on) { box(name).box.value = on; }
  void clear_all();
  void select_all();
  virtual void search_now() = 0;
  virtual void close() { release(); }

  // The choice of the last Search Now (empty until then).
  const SearchScope& scope() const { return scope_; }
  bool searched() const { return searched_; }

 protected:
  explicit SearchDialog(common::Env& env) : env_(env) {}
  void add_box(std::string name, std::string caption, std::string condition, xbase::RowPredicate test, bool on = false);
  // msearch1 and msearch3 from the word boxes, trimmed.
  void take_words();
  std::vector<xbase::RowPredicate> ticked_tests() const;
  common::Env& env_;
  SearchScope scope_;
  bool searched_ = false;
};

// search1: the text of the whole library, by kind of writing.
class Search1Dialog : public SearchDialog {
 public:
  static constexpr const char* kKind = "search1";
  explicit Search1Dialog(common::Env& env);
  std::string kind() const override { return kKind; }
  // Ticking the catechism or canon-law box while that writing is read online offers its download.
  void tick(std::string_view name, bool on) override;
  void search_now() override;
};

// The translation boxes and the testament and book choice of search2 and searchb.
class BibleDialog : public SearchDialog {
 public:
  reader::Label lblBook{"Book"};
  reader::TextBox Combo1;            // the book: one of m1books, "ALL", or typed
  std::vector<std::string> m1books;  // Combo1's list
  int option = 1;                    // 1 Old Testament, 2 New Testament (3 Entire Bible, search2)
  std::vector<std::string> options;  // the option group's captions

 protected:
  BibleDialog(common::Env& env, std::string_view field);
  void fill_books(std::string_view testament);
  void publish_books();
};

// search2: the text of the ticked translations, in a testament or a book.
class Search2Dialog : public BibleDialog {
 public:
  static constexpr const char* kKind = "search2";
  explicit Search2Dialog(common::Env& env);
  std::string kind() const override { return kKind; }
  void choose_option(int n);
  void search_now() override;
};

// searchb: a passage in the ticked translations, or one verse interlinear (Greek button).
class SearchBDialog : public BibleDialog {
 public:
  static constexpr const char* kKind = "searchb";
  explicit SearchBDialog(common::Env& env);
  std::string kind() const override { return kKind; }
  reader::Label lblPassage{"Chapter:Verse"};
  reader::TextBox Text3;  // the passage: "3:16", or a chapter alone
  reader::Button cmdGreek{"Greek/English With Parallel (Single Verse)"};
  void choose_option(int n);
  void choose_book(std::string_view book);
  void search_now() override;
  void greek();

 private:
  // Reads the book and passage into m1book, m1chapter, m1verse and isgood; the passage or none.
  std::optional<Passage> read_passage(bool verse_one);
};

// search3: words in the titles of writings, by kind.
class Search3Dialog : public SearchDialog {
 public:
  static constexpr const char* kKind = "search3";
  explicit Search3Dialog(common::Env& env);
  std::string kind() const override { return kKind; }
  void search_now() override;
};

// search4: words in the titles of encyclopedia articles; Close empties the words.
class Search4Dialog : public SearchDialog {
 public:
  static constexpr const char* kKind = "search4";
  explicit Search4Dialog(common::Env& env);
  std::string kind() const override { return kKind; }
  void search_now() override;
  void close() override;
};

}  // namespace tessarine::navigator
