// Qt windows for the bookmark dialogs ("Add Bookmark", the edit dialog, "Add New Category",
// "Edit Category"), registered with the Qt Ui by dialog kind. Each draws its model's boxes,
// hands the typed texts to the model before a button's method runs, and hides itself once the
// model has released itself.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/ui.h"

namespace tessarine::gui {

// Views for the kinds "addmark", "editmark", "addcat" and "editcat"; nullptr for other models.
std::unique_ptr<QDialog> make_bookmark_dialog_view(platform::Dialog& model, QWidget* parent);

}  // namespace tessarine::gui
