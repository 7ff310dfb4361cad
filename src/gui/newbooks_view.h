// The list of new books shown before an add-on delivery is merged: a grid of writer and title
// and one button, Add, which Escape presses too. The window has no close box.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/ui.h"

class QTableWidget;

namespace tessarine::startup {
class NewBooksDialog;
}

namespace tessarine::gui {

class NewBooksView : public QDialog {
  Q_OBJECT
 public:
  NewBooksView(startup::NewBooksDialog& dialog, QWidget* parent = nullptr);
  QTableWidget* grid() const { return grid_; }

 protected:
  void reject() override;  // Escape (and any other close): as Add

 private:
  void add();
  startup::NewBooksDialog& dialog_;
  QTableWidget* grid_ = nullptr;
};

// The view for dialogs of kind "gtest"; nullptr for any other model.
std::unique_ptr<QDialog> make_new_books_view(platform::Dialog& model, QWidget* parent);

}  // namespace tessarine::gui
