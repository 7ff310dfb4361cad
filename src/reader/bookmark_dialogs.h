// The bookmark dialogs: "Add Bookmark" (addmark), the edit dialog (editmark), "Add New Category"
// (addcat) and "Edit Category" (editcat). They are modal; each releases itself from its own
// buttons. The reader's Bookmarks tab opens the first two, their "Add New" buttons open addcat,
// and the report navigator opens all of them for its own bookmark and category reports.
//
// What a caller sets up first: the tables the dialog stands on (linkpar on the paragraph for
// addmark, bookmark on the bookmark for editmark, usercat on the category for editcat) and the
// public variable musercat (the category just added by addcat).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/env.h"
#include "platform/ui.h"
#include "reader/controls.h"
#include "xbase/value.h"

namespace tessarine::reader {

// The distinct categories of usercat, without surrounding blanks, ordered by name.
std::vector<std::string> user_categories(xbase::Session& session);

// The heading a bookmark is listed under, from the dialog's Writer, Title and Chapter texts: a
// Bible verse by its chapter alone, a writing whose title begins with its writer's name by
// writer and chapter, any other by writer, title and chapter.
std::string bookmark_heading(const std::string& writer, const std::string& title, const std::string& chapter);

// Two category names name the same category only when their texts, without surrounding blanks,
// are the same throughout: "Study" is not "Study Notes", and an empty name is no category's.
bool same_category(std::string_view a, std::string_view b);

// "Add New Category": one box and Save/Close.
class AddCatDialog : public platform::Dialog {
 public:
  static constexpr const char* kKind = "addcat";
  static constexpr const char* kCaption = "Add New Category";
  static constexpr const char* kIcon = "early.ico";
  explicit AddCatDialog(common::Env& env) : env_(env) {}
  std::string kind() const override { return kKind; }

  Label lblCategory{"Category"};
  TextBox txtCategory;
  Button cmdSave{"Save"};
  Button cmdClose{"Close"};

  // Adds the typed name to usercat unless a category of that name is there already (an empty
  // name adds nothing), makes it musercat, and closes.
  void save();
  // Closes; musercat is left as it was.
  void close() { release(); }

 private:
  common::Env& env_;
};

// The parts the two bookmark dialogs share: the boxes, the category box with its drop-down list,
// and "Add New".
class BookmarkDialog : public platform::Dialog {
 public:
  Label lblWriter{"Writer"};
  TextBox Text1;  // Writer
  Label lblTitle{"Title"};
  TextBox Text2;  // Title
  Label lblChapter{"Chapter"};
  TextBox Text3;  // Chapter
  Label lblPassage{"Passage"};
  TextBox Edit2;  // Passage
  Label lblNote{"Note"};
  TextBox Edit1;  // Note
  Label lblCategory{"Category"};
  TextBox Combo1;                     // the category: one of the list's names, or a typed one
  std::vector<std::string> choices;   // Combo1's drop-down list
  std::vector<std::string> myarr;     // the categories as last read
  Button Command1{"Save"};
  Button Command2{"Close"};
  Button Command3{"Add New"};

  // The heading from the Writer, Title and Chapter boxes.
  std::string heading() const;
  // Closes without saving.
  void close() { release(); }
  // "Add New": runs addcat, then shows the category it added (empty when none was).
  void add_new();

 protected:
  explicit BookmarkDialog(common::Env& env) : env_(env) {}
  // Whether "Add New" refills the drop-down list as well as myarr.
  virtual bool add_new_refills_list() const = 0;
  common::Env& env_;
};

// "Add Bookmark": a copy of the paragraph linkpar stands on when the dialog opens.
class AddMarkDialog : public BookmarkDialog {
 public:
  static constexpr const char* kKind = "addmark";
  static constexpr const char* kCaption = "Add Bookmark";
  static constexpr const char* kIcon = "early.ico";
  explicit AddMarkDialog(common::Env& env);
  std::string kind() const override { return kKind; }

  // Appends the bookmark (the next free id, the paragraph's fields, the boxes' texts) and closes.
  void save();
  // The bookmarkid the last save gave (0 before).
  long long saved_id() const { return saved_id_; }

 protected:
  bool add_new_refills_list() const override { return true; }

 private:
  std::vector<std::pair<std::string, xbase::Value>> paragraph_;  // the fields of the paragraph
  long long saved_id_ = 0;
};

// The edit dialog ("Search Text"): the bookmark bookmark stands on when the dialog opens.
class EditMarkDialog : public BookmarkDialog {
 public:
  static constexpr const char* kKind = "editmark";
  static constexpr const char* kCaption = "Search Text";
  explicit EditMarkDialog(common::Env& env);
  std::string kind() const override { return kKind; }

  TextBox id;                       // the bookmark's id (shown, not edited)
  Label lblRequired{"*Required"};
  Button Command4{"Delete"};

  // Writes the boxes into the bookmark and closes.
  void save();
  // Removes the bookmark at once and closes.
  void del();

 protected:
  // The list keeps the names it opened with; a category added here is listed from the next
  // opening on.
  bool add_new_refills_list() const override { return false; }

 private:
  std::size_t recno_ = 0;  // the bookmark's record
};

// "Edit Category": renames or deletes the category usercat stands on. Bookmarks keep the name
// they carry.
class EditCatDialog : public platform::Dialog {
 public:
  static constexpr const char* kKind = "editcat";
  static constexpr const char* kCaption = "Edit Category";
  // `category` is the caller's variable the box is bound to: it holds the name on opening and the
  // box's text afterwards.
  EditCatDialog(common::Env& env, std::string& category);
  std::string kind() const override { return kKind; }

  Label lblCategory{"Category"};
  TextBox& txtCategory() { return box_; }
  Button cmdSave{"Save"};
  Button cmdClose{"Close"};
  Button cmdDelete{"Delete"};

  void save();
  void del();
  void close();

 private:
  common::Env& env_;
  std::string& category_;
  TextBox box_;
  std::size_t recno_ = 0;
};

}  // namespace tessarine::reader
