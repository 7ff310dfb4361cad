// The History tab drawn with Qt widgets: the title and writer labels, the three mode boxes
// ("Events to Include"), the periods ("Century") and the events ("Events"), Previous and Next,
// and the search: "Search Headings" or "Search Text", the two word boxes and Go. The widgets show
// the tab's model (reader::HistoryTab) and hand the user's clicks to it.
#pragma once

#include "gui/tab_widgets.h"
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

class HistoryTabView : public TabView {
  Q_OBJECT
 public:
  explicit HistoryTabView(reader::MainWindow& window, QWidget* parent = nullptr);

  QListWidget* lstHist() const { return periods_; }
  QListWidget* lstEvents() const { return events_; }
  QCheckBox* chkOther() const { return century_; }
  QCheckBox* chkPopes() const { return popes_; }
  QCheckBox* chkCouncils() const { return councils_; }
  QLineEdit* txtWordtoSearch() const { return search_.word1; }
  QLineEdit* txtWordtoSearch2() const { return search_.word2; }
  QPushButton* cmdSearchGo() const { return search_.go; }
  QRadioButton* searchHeadings() const { return search_headings_; }
  QRadioButton* searchText() const { return search_text_; }

 protected:
  void redraw() override;

 private:
  QCheckBox* box(reader::CheckBox& model, const char* name, void (reader::HistoryTab::*changed)(reader::MainWindow&));

  reader::HistoryTab& tab_;
  QCheckBox* century_ = nullptr;
  QCheckBox* popes_ = nullptr;
  QCheckBox* councils_ = nullptr;
  QListWidget* periods_ = nullptr;
  QListWidget* events_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QRadioButton* search_headings_ = nullptr;
  QRadioButton* search_text_ = nullptr;
  SearchBox search_;
};

}  // namespace tessarine::gui
