/*
 * Shows one list under a bold heading and passes a clicked row's record number to the tutorials
 * model through run(), after which redraw() refills the list.
 */
#include "gui/tutorials_tab_view.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "reader/main_window.h"

namespace tessarine::gui {

TutorialsTabView::TutorialsTabView(reader::MainWindow& window, QWidget* parent) : TabView(window, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(heading(window_.tutorials.lblVideos));
  videos_ = list_widget(this, "lstVideos");
  layout->addWidget(videos_, 1);
  on_row_click(videos_, [this](std::size_t recno) { window_.tutorials.videos_click(window_, recno); });
  // Needs videos_ to be set, since redraw() fills it.
  refresh();
}

void TutorialsTabView::redraw() { fill_list_widget(window_, videos_, window_.tutorials.lstVideos); }

}  // namespace tessarine::gui
