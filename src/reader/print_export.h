// The frame's "Print Preview/Export" button: on the Writings, Bible and Encyclopedia tabs a small
// modal dialog asks what to take (the window's page, the current writing or the current chapter)
// and where to (the printer through the report previewer, or a handheld device as HTML files);
// on every other tab the browser's own print preview of the page on show opens at once.
//
// The writing and chapter previews render the report forms "lstprevtoc" (over bookliste) and
// "lstprevdet" (over parliste) into one document of the report previewer. The handheld exports
// write plain pages from the templates pdabook.pgt, pdachapter.pgt, pdabibletoc.pgt and
// pdabiblebook.pgt into the file the user chose (and, for a Bible, one file per book beside it).
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"
#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

// A group of mutually exclusive options; value is the chosen option, from 1.
struct OptionGroup {
  std::string label;
  std::vector<std::string> options;
  int value = 1;
};

// The dialogs printprev (Writings and Encyclopedia tabs) and bibleprev (Bible tab): the same
// but for the caption of the first option. They change nothing but the window's printwhat and
// printto.
class PrintDialog : public platform::Dialog {
 public:
  static constexpr const char* kCaption = "Print Preview/Export";

  PrintDialog(MainWindow& window, bool bible);
  std::string kind() const override { return bible_ ? "bibleprev" : "printprev"; }

  Label lblText1{"Writer"};
  TextBox Text1;
  Label lblText2{"Title"};
  TextBox Text2;
  Label lblText3{"Chapter"};
  TextBox Text3;
  OptionGroup Optiongroup1;
  OptionGroup Optiongroup2;
  Button Command1{"Continue"};
  Button Command2{"Cancel"};

  void continue_click();  // Command1
  void cancel_click();    // Command2
  // True once one of the two buttons ended the dialog; a dialog closed by its window is not.
  bool answered() const { return answered_; }

 private:
  MainWindow& iedemo2_;
  bool bible_;
  bool answered_ = false;
};

// --- the button and its roads
void print_export_click(MainWindow& window);  // Command5
void printpreview(MainWindow& window);
void printchapter(MainWindow& window);
void exportpda(MainWindow& window);
void chapterpda(MainWindow& window);
void pdaform(MainWindow& window, const std::string& sectionid);
void exportpdabible(MainWindow& window);
void exportbibletocform(MainWindow& window, const std::string& writingid);
void exportpdabibleform(MainWindow& window, const std::string& sectionid);
// The browser's event at the end of a print or print preview of its page: nothing to do.
void PrintTemplateTeardown();

// The translation label of a Bible translation: its titleshort from the ninth character on,
// without surrounding blanks.
std::string translation_label(const std::string& titleshort);
// A Bible book's export file name: label, "_", the book with blanks turned into "_", ".htm",
// cut to 50 characters.
std::string book_file_name(const std::string& label, const std::string& book);

}  // namespace tessarine::reader
