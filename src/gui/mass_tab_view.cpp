/*
 * Shows one list under the title labels, passes a clicked row's recno to mass_click, and fills the
 * list again from window_.mass.lstMass.
 */
#include "gui/mass_tab_view.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "reader/main_window.h"

namespace tessarine::gui {

MassTabView::MassTabView(reader::MainWindow& window, QWidget* parent) : TabView(window, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  add_title_labels(layout, window_.mass);
  layout->addWidget(heading(window_.mass.lblMass));
  parts_ = list_widget(this, "lstMass");
  layout->addWidget(parts_, 1);
  on_row_click(parts_, [this](std::size_t recno) { window_.mass.mass_click(window_, recno); });
  // Must come after parts_ is created, since redraw fills that list.
  refresh();
}

void MassTabView::redraw() { fill_list_widget(window_, parts_, window_.mass.lstMass); }

}  // namespace tessarine::gui
