// The bookmark and category dialogs.
#include "reader/bookmark_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/page_engine.h"
#include "xbase/new_ids.h"
#include "xbase/text.h"

namespace tessarine::reader {

namespace {

using xbase::Value;

// A field of the row with that id, read from the table without moving it (moving sections
// would move linkpar and writings with it); "" when no visible row has the id.
std::string field_by_id(xbase::Session& s, std::string_view table, std::string_view id_field, long long id,
                        std::string_view field) {
  // A missing table or field gives an empty text, so a dialog still opens when a library lacks one
  // of these tables.
  xbase::WorkArea* a = open_if_there(s, table);
  if (!a || !a->has_field(id_field) || !a->has_field(field)) return {};
  // The current row often is the one wanted, and testing it first spares the scan below.
  if (!a->eof() && a->id(id_field) == id) return xbase::trim(a->str(field));
  const xbase::Table& t = a->table();
  const int key = t.field_index(id_field), value = t.field_index(field);
  // The first visible row with the id wins; record numbers run from 1 to the count inclusive.
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r)
    if (a->visible(r) && t.get(r, key).integer() == id) return xbase::trim(t.get(r, value).text());
  return {};
}

// Sets the variable only when it is absent, so opening a dialog does not wipe a category chosen
// earlier.
void declare_musercat(common::Env& env) {
  if (!env.state.vars.has("musercat")) env.state.vars.set("musercat", Value(""));
}

}  // namespace

std::vector<std::string> user_categories(xbase::Session& session) {
  std::vector<std::string> out;
  xbase::WorkArea* usercat = open_if_there(session, "usercat");
  if (!usercat || !usercat->has_field("category")) return out;
  const xbase::Table& t = usercat->table();
  const int f = t.field_index("category");
  // Names are trimmed before sorting, so entries that differ only in padding fall together.
  for (std::size_t r = 1, n = t.record_count(); r <= n; ++r)
    if (usercat->visible(r)) out.push_back(xbase::trim(t.get(r, f).text()));
  // Ordered as stored bytes, as the list of categories is.
  std::sort(out.begin(), out.end());
  // unique() removes only neighbouring equals and therefore needs the sorted order: Study, Prayer,
  // Study becomes Prayer, Study, Study and then Prayer, Study.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// search_equal alone accepts a text that merely begins with the other, so the trimmed lengths must
// agree as well: 5 against 11 already parts "Study" from "Study Notes".
bool same_category(std::string_view a, std::string_view b) {
  std::string_view x = xbase::trim_view(a), y = xbase::trim_view(b);
  return x.size() == y.size() && xbase::search_equal(x, y);
}

std::string bookmark_heading(const std::string& writer_text, const std::string& title_text,
                             const std::string& chapter_text) {
  const std::string writer = xbase::trim(writer_text), title = xbase::trim(title_text),
                    chapter = xbase::trim(chapter_text);
  // Since the comparison looks at the beginning, a writer text such as "Bible - KJV" also yields
  // the chapter alone. Otherwise "Augustine", "Confessions" and "Book 1" give "Augustine
  // Confessions Book 1", while a title that begins with the writer's name is dropped.
  if (xbase::search_equal(writer, "Bible")) return chapter;
  // A title "begins with" an empty writer text, so a writing without a writer is writer and
  // chapter.
  if (!xbase::search_equal(title, writer)) return writer + " " + title + " " + chapter;
  return writer + " " + chapter;
}

// --- Add New Category

void AddCatDialog::save() {
  auto& s = env_.session;
  const std::string name = xbase::trim(txtCategory.text);
  // A name that only begins an existing category ("Study" beside "Study Notes") is a category
  // of its own: the bookmark filed under it must find it in the list. An empty name is none.
  if (!name.empty()) {
    xbase::WorkArea& usercat = open_area(s, "usercat");
    xbase::Table& t = usercat.table();
    const int f = t.field_index("category");
    // Looked for and added in one hold of the table: the navigator adding the same name at the
    // same time adds no second row.
    xbase::NewIdsHold hold(t);
    bool there = false;
    for (std::size_t r = 1, n = t.record_count(); r <= n && !there; ++r)
      there = usercat.visible(r) && same_category(t.get(r, f).text(), name);
    if (!there) {
      std::vector<Value> row(t.fields().size());
      row[static_cast<std::size_t>(f)] = Value(name);
      t.append_rows({row});
      usercat.go(t.record_count());
    }
  }
  env_.state.vars.set("musercat", Value(name));
  release();
}

// --- the two bookmark dialogs

std::string BookmarkDialog::heading() const { return bookmark_heading(Text1.text, Text2.text, Text3.text); }

void BookmarkDialog::add_new() {
  // Cleared beforehand, so that a dialog closed without saving leaves an empty name and not the
  // one from an earlier call.
  env_.state.vars.set("musercat", Value(""));
  AddCatDialog addcat(env_);
  env_.ui.run_modal(addcat);
  // The names are read again because the dialog may have added one. The visible choices follow
  // only in a dialog whose add_new_refills_list() says so.
  myarr = user_categories(env_.session);
  if (add_new_refills_list()) choices = myarr;
  Combo1.text = xbase::trim(env_.state.vars.str("musercat"));
}

AddMarkDialog::AddMarkDialog(common::Env& env) : BookmarkDialog(env) {
  auto& s = env.session;
  declare_musercat(env);
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  // All fields are copied while linkpar stands on the paragraph. save() works from this copy, so
  // the bookmark is right even if linkpar moves while the dialog is open.
  for (const xbase::FieldDef& f : linkpar.table().fields()) paragraph_.emplace_back(f.name, linkpar.get(f.name));
  Edit2.text = xbase::trim(linkpar.str("partext"));
  Text2.text = field_by_id(s, "writings", "writingid", linkpar.id("writingid"), "titlelong");
  Text1.text = field_by_id(s, "person", "personid", linkpar.id("personid"), "father1");
  Text3.text = field_by_id(s, "sections", "sectionid", linkpar.id("sectionid"), "subtitle1");
  myarr = user_categories(s);
  choices = myarr;
}

void AddMarkDialog::save() {
  auto& s = env_.session;
  xbase::WorkArea& bookmark = open_area(s, "bookmark");
  xbase::Table& t = bookmark.table();
  // The row is made whole and appended with its id in one hold of the table, so that the
  // navigator adding a bookmark at the same time can neither take the same id nor see the row
  // without it.
  std::vector<Value> row(t.fields().size());
  auto set = [&](std::string_view name, Value v) {
    if (const int f = t.field_index(name); f >= 0) row[static_cast<std::size_t>(f)] = std::move(v);
  };
  for (const auto& [name, value] : paragraph_)
    if (!xbase::iequal(name, "bookmarkid")) set(name, value);
  set("partext", Value(xbase::trim(Edit2.text)));
  set("note", Value(xbase::trim(Edit1.text)));
  set("category", Value(Combo1.text));
  set("subtitle1", Value(heading()));
  const xbase::NewRow made = xbase::append_with_new_id(t, "bookmarkid", std::move(row));
  bookmark.go(made.recno);
  saved_id_ = made.id;
  s.select("linkpar");
  release();
}

EditMarkDialog::EditMarkDialog(common::Env& env) : BookmarkDialog(env) {
  auto& s = env.session;
  declare_musercat(env);
  xbase::WorkArea& bookmark = open_area(s, "bookmark");
  // Record number 0 means that no bookmark was current; save() and del() then change nothing and
  // just close the dialog.
  recno_ = bookmark.eof() ? 0 : bookmark.recno();
  Edit2.text = xbase::trim(bookmark.str("partext"));
  Edit1.text = xbase::trim(bookmark.str("note"));
  Combo1.text = xbase::trim(bookmark.str("category"));
  id.text = bookmark.eof() ? std::string() : platform::number_text(bookmark.num("bookmarkid"));
  Text2.text = field_by_id(s, "writings", "writingid", bookmark.id("writingid"), "titlelong");
  Text1.text = field_by_id(s, "person", "personid", bookmark.id("personid"), "father1");
  Text3.text = field_by_id(s, "sections", "sectionid", bookmark.id("sectionid"), "subtitle1");
  myarr = user_categories(s);
  choices = myarr;
}

void EditMarkDialog::save() {
  xbase::WorkArea& bookmark = open_area(env_.session, "bookmark");
  // The row is looked at again because the table may have changed since the dialog opened: it must
  // still exist and not be marked deleted. The area may also have moved, hence the go() before
  // writing.
  if (recno_ && recno_ <= bookmark.reccount() && !bookmark.table().deleted(recno_)) {
    bookmark.go(recno_);
    bookmark.replace("partext", Value(xbase::trim(Edit2.text)));
    bookmark.replace("note", Value(xbase::trim(Edit1.text)));
    bookmark.replace("category", Value(Combo1.text));
    bookmark.replace("subtitle1", Value(heading()));
  }
  release();
}

void EditMarkDialog::del() {
  auto& s = env_.session;
  open_area(s, "bookmark");
  if (recno_) {
    // Removing rows needs the table to ourselves.
    xbase::Session::SelectGuard keep(s);
    // Reopening can change what the table holds, so the record number is compared with the count
    // once more before the row is deleted.
    xbase::WorkArea& bookmark = s.reopen("bookmark", xbase::OpenMode::Exclusive);
    if (recno_ <= bookmark.reccount()) {
      bookmark.go(recno_);
      bookmark.delete_row();
      bookmark.pack();
    }
    // pack() renumbers the rows that follow: after record 3 of 5 is removed, the old record 4 is
    // number 3. Forgetting the number keeps a later save() or del() from hitting that neighbour.
    recno_ = 0;
  }
  release();
}

// --- Edit Category

EditCatDialog::EditCatDialog(common::Env& env, std::string& category) : env_(env), category_(category) {
  // The dialog keeps a reference to the caller's category string and writes into it on save,
  // delete and close, so that string must outlive the dialog.
  declare_musercat(env);
  xbase::WorkArea& usercat = open_area(env.session, "usercat");
  env.session.select("usercat");
  recno_ = usercat.eof() ? 0 : usercat.recno();
  box_.text = category;
}

void EditCatDialog::save() {
  // The caller gets the text as typed, while the table gets it trimmed. Only the usercat row is
  // renamed here; bookmarks hold their category as text of their own and are not touched.
  category_ = box_.text;
  xbase::WorkArea& usercat = open_area(env_.session, "usercat");
  if (recno_ && recno_ <= usercat.reccount() && !usercat.table().deleted(recno_)) {
    usercat.go(recno_);
    usercat.replace("category", Value(xbase::trim(box_.text)));
  }
  release();
}

// Works like EditMarkDialog::del: exclusive use for pack(), a second check of the row, and the
// number set to 0 afterwards. The caller's string still receives the text in the box, although its
// row is gone.
void EditCatDialog::del() {
  category_ = box_.text;
  auto& s = env_.session;
  open_area(s, "usercat");
  if (recno_) {
    xbase::Session::SelectGuard keep(s);
    xbase::WorkArea& usercat = s.reopen("usercat", xbase::OpenMode::Exclusive);
    if (recno_ <= usercat.reccount()) {
      usercat.go(recno_);
      usercat.delete_row();
      usercat.pack();
    }
    recno_ = 0;
  }
  release();
}

// Leaves usercat as it is but still passes the text in the box to the caller, so closing does not
// bring back the earlier value of the string.
void EditCatDialog::close() {
  category_ = box_.text;
  release();
}

}  // namespace tessarine::reader
