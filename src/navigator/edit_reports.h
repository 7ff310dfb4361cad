// The navigator's editing actions: the bookmarks and their categories (with the reader's bookmark
// dialogs), the preferences, a paragraph added as a quotation to a doctrine, and a writing's
// import. Each shows a report afterwards, so the previewer always receives a document.
#pragma once

#include <string>
#include <vector>

#include "common/env.h"
#include "platform/ui.h"
#include "reader/controls.h"

namespace tessarine::navigator {

// "Edit Preferences": the two switches of the preferences row.
class EditPrefDialog : public platform::Dialog {
 public:
  static constexpr const char* kKind = "editpref";
  static constexpr const char* kCaption = "Edit Preferences";
  // Reads the preferences row (prefkey 1), adding it when the table has none.
  explicit EditPrefDialog(common::Env& env);
  std::string kind() const override { return kKind; }

  reader::CheckBox chkWeb{"Immediate download of web content"};
  reader::CheckBox chkLink{"Link opens new tab"};
  reader::Button Command1{"Save"};
  reader::Button Command2{"Cancel"};

  void save();  // writes both switches into the preferences row and closes
  void cancel() { release(); }

 private:
  common::Env& env_;
};

// The quotation dialog: the quoted text and the doctrine it is filed under.
class AddRefDialog : public platform::Dialog {
 public:
  static constexpr const char* kKind = "addref";
  static constexpr const char* kCaption = "Search Text";
  static constexpr const char* kIcon = "early.ico";
  AddRefDialog(common::Env& env, std::string text, std::vector<std::string> doctrines);
  std::string kind() const override { return kKind; }

  reader::Label Label1{"Ref Text"};
  reader::TextBox Edit1;
  reader::Label Label3{"Doctrine"};
  std::vector<std::string> myarr;  // Combo1's list: the doctrine descriptions
  int chosen = -1;                 // Combo1's choice, an index into myarr; -1 none
  reader::Button Command1{"Save"};
  reader::Button Command2{"Close"};

  // Keeps the trimmed text and the chosen doctrine and closes; without a doctrine it asks for
  // one and stays open, since a quotation must be filed under the doctrine the user picked.
  void save();
  void close() { release(); }

  bool saved() const { return saved_; }
  const std::string& mtext() const { return mtext_; }
  const std::string& mdoc() const { return mdoc_; }

 private:
  common::Env& env_;
  bool saved_ = false;
  std::string mtext_, mdoc_;
};

}  // namespace tessarine::navigator
