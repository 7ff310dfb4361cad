// The download chooser's window: a grid over table download with an Include check box per row
// and the four buttons below it.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "platform/ui.h"

class QTableView;

namespace tessarine::import {
class DownloadChooser;
}

namespace tessarine::gui {

class ChooserModel;

class DownloadChooserView : public QDialog {
  Q_OBJECT
 public:
  DownloadChooserView(import::DownloadChooser& chooser, QWidget* parent = nullptr);
  ~DownloadChooserView() override;

  QTableView* grid() const { return grid_; }
  // Reads the table again (after the buttons and after each routine the chooser runs).
  void refresh();

 protected:
  void reject() override;  // Escape: as Exit
  // At its restored size (950 x 640) the grid is 900 x 580 with the buttons below it; shown
  // maximised the grid takes the room the window has, and the buttons stay below it.
  void resizeEvent(QResizeEvent* event) override;

 private:
  import::DownloadChooser& chooser_;
  QTableView* grid_ = nullptr;
  ChooserModel* model_ = nullptr;
  std::vector<QWidget*> buttons_;
};

// The view for dialogs of kind "gtest9"; nullptr for any other model.
std::unique_ptr<QDialog> make_download_chooser_view(platform::Dialog& model, QWidget* parent);

}  // namespace tessarine::gui
