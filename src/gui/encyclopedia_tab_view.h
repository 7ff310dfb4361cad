// The Encyclopedia tab drawn with Qt widgets: the title and writer labels, the letter ranges
// ("A to Z Index") and the articles ("Topics"), Previous, Next and Table of Contents, and the
// search: "Search Topics" or "Search Text", the two word boxes and Go. The widgets show the tab's
// model (reader::EncyclopediaTab) and hand the user's clicks to it.
#pragma once

#include "gui/tab_widgets.h"
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace tessarine::reader {
class MainWindow;
struct EncyclopediaTab;
struct ListBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class EncyclopediaTabView : public TabView {
  Q_OBJECT
 public:
  explicit EncyclopediaTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  QListWidget* lstEncy() const { return ranges_; }
  QListWidget* lstTopics() const { return topics_; }
  QLineEdit* txtWordtoSearch() const { return search_.word1; }
  QLineEdit* txtWordtoSearch2() const { return search_.word2; }
  QPushButton* cmdSearchGo() const { return search_.go; }
  QRadioButton* searchTopics() const { return search_topics_; }
  QRadioButton* searchText() const { return search_text_; }

 protected:
  void redraw() override;

 private:
  reader::EncyclopediaTab& tab_;
  QListWidget* ranges_ = nullptr;
  QListWidget* topics_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* contents_ = nullptr;
  QRadioButton* search_topics_ = nullptr;
  QRadioButton* search_text_ = nullptr;
  SearchBox search_;
};

}  // namespace tessarine::gui
