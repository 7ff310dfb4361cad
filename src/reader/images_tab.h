// The Art and Images tab (page 8): the library's pictures and maps by kind and subject, a search
// of their captions, and the picture pages the links open: one picture (IMAGEID) and the
// pictures of a section (MULTIIMAGEID).
#pragma once

#include <cstddef>
#include <string>

#include "reader/controls.h"

namespace tessarine::reader {

class MainWindow;

struct ImagesTab : TabLabels, SearchControls {
  static constexpr const char* kTitlePrefix = "Images - ";
  static constexpr const char* kNoWord = "You must enter a word to search";

  ListBox lstImageRecType{"lstimagetype", "rectype"};  // the kinds
  Label lblSubjects{"Subjects"};
  ListBox lstImageSubject{"lstimagesubject", "subject"};  // the subjects of the chosen kind

  // --- events
  // The tab's Click: the first kind, its subjects and the first subject's pictures.
  void click(MainWindow& window);
  void rectype_click(MainWindow& window, std::size_t recno);  // a row chosen in lstImageRecType
  void subject_click(MainWindow& window, std::size_t recno);  // a row chosen in lstImageSubject
  // cmdSearchGo: the pictures whose captions hold the word (and the second word, when given).
  void search_go_click(MainWindow& window);

  // --- lists and pages
  // The subjects of the kind lstImageType stands on, and the first subject's pictures.
  void getimagesubjects(MainWindow& window);
  // The pictures of the subject lstImageSubject stands on, newest first ("images.pgt").
  void showimagelistform(MainWindow& window);
  // The caption search's result fragment for the rows of lstImages.
  std::string buildimagesearch(MainWindow& window);
  // Links IMAGEID (one picture, "image.pgt") and MULTIIMAGEID (the pictures of a section,
  // "imagem.pgt").
  void showimageform(MainWindow& window, const std::string& value);
  void showmultiimageform(MainWindow& window, const std::string& value);
};

// The first paragraph of a writing (in table order) that is the verse book chapter:verse; 0 when
// the writing has no such verse.
long long verse_paragraph(xbase::Session& session, long long writingid, const std::string& book, long long chapter,
                          long long verse);

}  // namespace tessarine::reader
