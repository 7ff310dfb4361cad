// The Encyclopedia tab drawn with Qt widgets: the title and writer labels, the letter ranges
// ("A to Z Index") and the articles ("Topics"), Previous, Next and Table of Contents, and the
// search: "Search Topics" or "Search Text", the two word boxes and Go. The widgets show the tab's
// model (reader::EncyclopediaTab) and hand the user's clicks to it; refresh() redraws them.
#pragma once

#include <QWidget>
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

class EncyclopediaTabView : public QWidget {
  Q_OBJECT
 public:
  explicit EncyclopediaTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  // Redraws every control from the model.
  void refresh();
  // Runs after each event the view handed to the model (the host redraws the rest of the window).
  std::function<void()> after_event;

  // The controls by their model names, for the window's focus requests and for tests.
  QWidget* control(const std::string& name) const;
  QListWidget* lstEncy() const { return ranges_; }
  QListWidget* lstTopics() const { return topics_; }
  QLineEdit* txtWordtoSearch() const { return word1_; }
  QLineEdit* txtWordtoSearch2() const { return word2_; }
  QPushButton* cmdSearchGo() const { return go_; }
  QRadioButton* searchTopics() const { return search_topics_; }
  QRadioButton* searchText() const { return search_text_; }

 private:
  void run(const std::function<void()>& work);
  void fill(QListWidget* widget, const reader::ListBox& list);

  reader::MainWindow& window_;
  reader::EncyclopediaTab& tab_;
  bool refreshing_ = false;
  QLabel* title_ = nullptr;
  QLabel* writer_ = nullptr;
  QListWidget* ranges_ = nullptr;
  QListWidget* topics_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* contents_ = nullptr;
  QRadioButton* search_topics_ = nullptr;
  QRadioButton* search_text_ = nullptr;
  QLineEdit* word1_ = nullptr;
  QLineEdit* word2_ = nullptr;
  QPushButton* go_ = nullptr;
};

}  // namespace tessarine::gui
