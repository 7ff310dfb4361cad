// The authors' table window in which the operator picks the paragraph an old one became: the old
// text above, the candidate paragraphs below; the row the operator leaves selected is the pick.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/ui.h"

class QListWidget;

namespace tessarine::import {
class ParagraphPick;
}

namespace tessarine::gui {

class ParagraphPickView : public QDialog {
  Q_OBJECT
 public:
  ParagraphPickView(import::ParagraphPick& pick, QWidget* parent = nullptr);
  QListWidget* list() const { return list_; }

 protected:
  void done(int result) override;  // any way out takes the row on show

 private:
  import::ParagraphPick& pick_;
  QListWidget* list_ = nullptr;
};

// The view for dialogs of kind "linkparbrowse"; nullptr for any other model.
std::unique_ptr<QDialog> make_paragraph_pick_view(platform::Dialog& model, QWidget* parent);

}  // namespace tessarine::gui
