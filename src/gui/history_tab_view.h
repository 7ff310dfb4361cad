// The History tab drawn with Qt widgets: the title and writer labels, the three mode boxes
// ("Events to Include"), the periods ("Century") and the events ("Events"), Previous and Next,
// and the search: "Search Headings" or "Search Text", the two word boxes and Go. The widgets show
// the tab's model (reader::HistoryTab) and hand the user's clicks to it; refresh() redraws them.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tessarine::reader {
class MainWindow;
struct HistoryTab;
struct ListBox;
struct CheckBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class HistoryTabView : public QWidget {
  Q_OBJECT
 public:
  explicit HistoryTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  // Redraws every control from the model.
  void refresh();
  // Runs after each event the view handed to the model (the host redraws the rest of the window).
  std::function<void()> after_event;

  QListWidget* lstHist() const { return periods_; }
  QListWidget* lstEvents() const { return events_; }
  QCheckBox* chkOther() const { return century_; }
  QCheckBox* chkPopes() const { return popes_; }
  QCheckBox* chkCouncils() const { return councils_; }
  QLineEdit* txtWordtoSearch() const { return word1_; }
  QLineEdit* txtWordtoSearch2() const { return word2_; }
  QPushButton* cmdSearchGo() const { return go_; }
  QRadioButton* searchHeadings() const { return search_headings_; }
  QRadioButton* searchText() const { return search_text_; }

 private:
  void run(const std::function<void()>& work);
  void fill(QListWidget* widget, const reader::ListBox& list);
  QCheckBox* box(reader::CheckBox& model, const char* name, void (reader::HistoryTab::*changed)(reader::MainWindow&));

  reader::MainWindow& window_;
  reader::HistoryTab& tab_;
  bool refreshing_ = false;
  QLabel* title_ = nullptr;
  QLabel* writer_ = nullptr;
  QCheckBox* century_ = nullptr;
  QCheckBox* popes_ = nullptr;
  QCheckBox* councils_ = nullptr;
  QListWidget* periods_ = nullptr;
  QListWidget* events_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QRadioButton* search_headings_ = nullptr;
  QRadioButton* search_text_ = nullptr;
  QLineEdit* word1_ = nullptr;
  QLineEdit* word2_ = nullptr;
  QPushButton* go_ = nullptr;
};

}  // namespace tessarine::gui
