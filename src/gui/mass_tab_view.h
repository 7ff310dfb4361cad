// The Mass tab drawn with Qt widgets: the title and writer labels and the parts of the Mass
// ("Rites and Prayers"); a click on a part shows the Mass page at that part. The widgets show the
// tab's model and hand the clicks to it.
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
  QListWidget* lstMass() const { return parts_; }

 protected:
  void redraw() override;

 private:
  QListWidget* parts_ = nullptr;
};

}  // namespace tessarine::gui
