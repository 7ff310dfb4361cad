/*
 * Builds two lists one above the other and a search box, all over a single tab model. A clicked
 * row's record number or a press of Go goes to that model through run(), which then redraws the
 * tab, so both lists are refilled from the model after each event.
 */
#include "gui/saints_tab_view.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "reader/main_window.h"
#include "reader/saints_tab.h"

namespace tessarine::gui {

SaintsTabView::SaintsTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.saints) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  add_title_labels(layout, tab_);

  layout->addWidget(heading(tab_.lblSaintsi));
  index_ = list_widget(this, "lstSaintsi");
  layout->addWidget(index_, 2);
  layout->addWidget(heading(tab_.lblSaints));
  saints_ = list_widget(this, "lstSaints");
  layout->addWidget(saints_, 4);
  on_row_click(index_, [this](std::size_t recno) { tab_.index_click(window_, recno); });
  on_row_click(saints_, [this](std::size_t recno) { tab_.saints_click(window_, recno); });

  search_ = add_search_box(layout, tab_, [this] { tab_.search_go_click(window_); });
  layout->addStretch(1);
  // Comes last because it calls redraw(), which fills index_ and saints_ and so needs both to
  // exist.
  refresh();
}

void SaintsTabView::redraw() {
  fill_list_widget(window_, index_, tab_.lstSaintsi);
  fill_list_widget(window_, saints_, tab_.lstSaints);
}

}  // namespace tessarine::gui
