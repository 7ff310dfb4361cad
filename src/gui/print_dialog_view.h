// The "Print Preview/Export" dialog (printprev and bibleprev): the writer, title and chapter on
// show for reading, the two option groups, Continue and Cancel. Closing the window is Cancel.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "platform/ui.h"

class QRadioButton;
class QPushButton;

namespace tessarine::reader {
class PrintDialog;
}

namespace tessarine::gui {

class PrintDialogView : public QDialog {
  Q_OBJECT
 public:
  PrintDialogView(reader::PrintDialog& dialog, QWidget* parent = nullptr);
  // The option buttons by group (0 or 1) and option (from 1), and the two buttons, for tests.
  QRadioButton* option(int group, int value) const;
  QPushButton* continue_button() const { return continue_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  reader::PrintDialog& dialog_;
  std::vector<std::vector<QRadioButton*>> options_;
  QPushButton* continue_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The view for dialogs of kind "printprev" and "bibleprev"; nullptr for any other model.
std::unique_ptr<QDialog> make_print_dialog_view(platform::Dialog& model, QWidget* parent);

}  // namespace tessarine::gui
