// Qt windows for the navigator's dialogs: the five search dialogs (search1, search2, searchb,
// search3, search4), the preferences (editpref) and the quotation dialog (addref). Each draws its
// model's boxes, hands what the user typed and ticked to the model before a button's method
// runs, and hides itself once the model has released itself.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/ui.h"

namespace tessarine::gui {

class QtUi;

// The view for a navigator dialog model; nullptr for any other model.
std::unique_ptr<QDialog> make_nav_dialog_view(platform::Dialog& model, QWidget* parent);

// Registers the view above for the navigator's dialog kinds.
void register_nav_dialog_views(QtUi& ui);

}  // namespace tessarine::gui
