/*
 * Builds a column with a list of kinds, a list of subjects and the search row, and passes clicks
 * to the model in tab_ together with the window. redraw fills both lists from that model again.
 */
#include "gui/images_tab_view.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "reader/images_tab.h"
#include "reader/main_window.h"

namespace tessarine::gui {

ImagesTabView::ImagesTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.images) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  add_title_labels(layout, tab_);

  kinds_ = list_widget(this, "lstImageRecType");
  layout->addWidget(kinds_, 1);
  layout->addWidget(heading(tab_.lblSubjects));
  subjects_ = list_widget(this, "lstImageSubject");
  // With stretch 3 against 1, the subjects get about 300 pixels when the kinds get 100.
  layout->addWidget(subjects_, 3);
  on_row_click(kinds_, [this](std::size_t recno) { tab_.rectype_click(window_, recno); });
  on_row_click(subjects_, [this](std::size_t recno) { tab_.subject_click(window_, recno); });

  search_ = add_search_box(layout, tab_, [this] { tab_.search_go_click(window_); });
  // Has to follow the creation of both lists, which redraw fills.
  refresh();
}

void ImagesTabView::redraw() {
  fill_list_widget(window_, kinds_, tab_.lstImageRecType);
  fill_list_widget(window_, subjects_, tab_.lstImageSubject);
}

}  // namespace tessarine::gui
