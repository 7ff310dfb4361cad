// The Tutorials tab drawn with Qt widgets: the videos ("Video Tutorials"); a click sends the
// browser to the video. The widgets show the tab's model and hand the clicks to it.
#pragma once

#include "gui/tab_widgets.h"

class QListWidget;

namespace tessarine::gui {

class TutorialsTabView : public TabView {
  Q_OBJECT
 public:
  explicit TutorialsTabView(reader::MainWindow& window, QWidget* parent = nullptr);
  QListWidget* lstVideos() const { return videos_; }

 protected:
  void redraw() override;

 private:
  QListWidget* videos_ = nullptr;
};

}  // namespace tessarine::gui
