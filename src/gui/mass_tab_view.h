// The Mass and Tutorials tabs drawn with Qt widgets. The Mass: the title and writer labels and
// the parts of the Mass ("Rites and Prayers"); a click on a part shows the Mass page at that
// part. Tutorials: the videos ("Video Tutorials"); a click sends the browser to the video. The
// widgets show the tabs' models and hand the clicks to them; refresh() redraws them.
#pragma once

#include "gui/tab_widgets.h"
#include <functional>
#include <string>

class QLabel;
class QListWidget;

namespace tessarine::reader {
class MainWindow;
struct ListBox;
}  // namespace tessarine::reader

namespace tessarine::gui {

class MassTabView : public TabView {
  Q_OBJECT
 public:
  explicit MassTabView(reader::MainWindow& window, QWidget* parent = nullptr);
  void refresh() override;
  QListWidget* lstMass() const { return parts_; }

 private:
  TitleLabels labels_;
  QListWidget* parts_ = nullptr;
};

class TutorialsTabView : public TabView {
  Q_OBJECT
 public:
  explicit TutorialsTabView(reader::MainWindow& window, QWidget* parent = nullptr);
  void refresh() override;
  QListWidget* lstVideos() const { return videos_; }

 private:
  QListWidget* videos_ = nullptr;
};

}  // namespace tessarine::gui
