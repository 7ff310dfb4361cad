// The Mass and Tutorials tabs drawn with Qt widgets. The Mass: the title and writer labels and
// the parts of the Mass ("Rites and Prayers"); a click on a part shows the Mass page at that
// part. Tutorials: the videos ("Video Tutorials"); a click sends the browser to the video. The
// widgets show the tabs' models and hand the clicks to them; refresh() redraws them.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QListWidget;

namespace tessarine::reader {
class MainWindow;
struct ListBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class MassTabView : public QWidget {
  Q_OBJECT
 public:
  explicit MassTabView(reader::MainWindow& window, QWidget* parent = nullptr);
  void refresh();
  // Runs after each event the view handed to the model (the host redraws the rest of the window).
  std::function<void()> after_event;
  QListWidget* lstMass() const { return parts_; }

 private:
  void run(const std::function<void()>& work);
  reader::MainWindow& window_;
  bool refreshing_ = false;
  QLabel* title_ = nullptr;
  QLabel* writer_ = nullptr;
  QListWidget* parts_ = nullptr;
};

class TutorialsTabView : public QWidget {
  Q_OBJECT
 public:
  explicit TutorialsTabView(reader::MainWindow& window, QWidget* parent = nullptr);
  void refresh();
  std::function<void()> after_event;
  QListWidget* lstVideos() const { return videos_; }

 private:
  void run(const std::function<void()>& work);
  reader::MainWindow& window_;
  bool refreshing_ = false;
  QListWidget* videos_ = nullptr;
};

// Fills a list widget from a list model: the rows as texts, each item carrying its record
// number, the model's row selected.
void fill_list_widget(reader::MainWindow& window, QListWidget* widget, const reader::ListBox& list);

}  // namespace tessarine::gui
