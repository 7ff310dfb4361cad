// The merge of add-on tables of new books (persona, writingsa, sectionsa, linkpara, partopara)
// into the library, with its question and its list of new books.
#pragma once

#include <string>
#include <vector>

#include "common/env.h"
#include "platform/ui.h"

namespace tessarine::startup {

// The delivery-specific corrections are inert until these are set.
struct MergeSettings {
  std::string saint_name;   // full name of the saint whose text one delivery corrects
  std::string saint_title;  // the title his paragraphs begin with
};

void checkup3(common::Env& env, const MergeSettings& settings = {});

// The list of new books ("gtest"): a grid over table checkit and one button "Add".
class NewBooksDialog : public platform::Dialog {
 public:
  static constexpr const char* kKind = "gtest";
  explicit NewBooksDialog(common::Env& env);
  std::string kind() const override { return kKind; }

  static constexpr int kWidth = 600, kHeight = 350;
  const std::vector<std::string>& captions() const { return captions_; }  // "Adding", then the title's
  // Rows of checkit: writer, title (without trailing blanks).
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }

  // The Add button (and the Escape key): closes every table and ends the dialog.
  void add();

 private:
  common::Env& env_;
  std::vector<std::string> captions_{"Adding", "Title"};
  std::vector<std::vector<std::string>> rows_;
};

// Creates checkit from writingsa joined with persona: the writings that are new to the library.
void build_checkit(common::Env& env);
void gtest(common::Env& env);

}  // namespace tessarine::startup
