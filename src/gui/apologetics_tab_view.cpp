/*
 * Builds the Apologetics tab's widgets and joins them to the model in window.apologetics. A click
 * on an option or a list row goes to a method of the tab with the window, and a row click also
 * hands over the record number. redraw() works the other way, copying the model's lists and mode
 * into the widgets.
 */
#include "gui/apologetics_tab_view.h"

#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/apologetics_tab.h"
#include "reader/main_window.h"

namespace tessarine::gui {

ApologeticsTabView::ApologeticsTabView(reader::MainWindow& window, QWidget* parent)
    : TabView(window, parent), tab_(window.apologetics) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  add_title_labels(layout, tab_);

  opt_doctrines_ = new QRadioButton(to_qt(reader::ApologeticsTab::kDoctrinesCaption), this);
  opt_doctrines_->setObjectName("Optiongroup1_1");
  opt_converts_ = new QRadioButton(to_qt(reader::ApologeticsTab::kConvertsCaption), this);
  opt_converts_->setObjectName("Optiongroup1_2");
  layout->addWidget(opt_doctrines_);
  layout->addWidget(opt_converts_);
  // Uses clicked, which setChecked() does not send, so redraw() can set the buttons without
  // starting a mode change.
  connect(opt_doctrines_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::ApologeticsTab::kDoctrines); }); });
  connect(opt_converts_, &QRadioButton::clicked, this,
          [this] { run([this] { tab_.option_click(window_, reader::ApologeticsTab::kConverts); }); });

  lbl_cats_ = heading(tab_.lblCats, "lblCats");
  layout->addWidget(lbl_cats_);
  cats_ = list_widget(this, "lstDoccats");
  layout->addWidget(cats_, 2);
  lbl_docs_ = heading(tab_.lblDocs, "lblDocs");
  layout->addWidget(lbl_docs_);
  docs_ = list_widget(this, "lstdocs");
  layout->addWidget(docs_, 3);
  lbl_converts_ = heading(tab_.lblConverts, "lblConverts");
  layout->addWidget(lbl_converts_);
  converts_ = list_widget(this, "lstConverts");
  // The factor 5 equals the 2 and 3 of the other two lists, so the lists of either mode weigh the
  // same against the closing stretch of 1.
  layout->addWidget(converts_, 5);
  on_row_click(cats_, [this](std::size_t recno) { tab_.doccats_click(window_, recno); });
  on_row_click(docs_, [this](std::size_t recno) { tab_.docs_click(window_, recno); });
  on_row_click(converts_, [this](std::size_t recno) { tab_.converts_click(window_, recno); });
  layout->addStretch(1);
  // Must stay last, because redraw() uses the lists and buttons made above.
  refresh();
}

void ApologeticsTabView::redraw() {
  fill_list_widget(window_, cats_, tab_.lstDoccats);
  fill_list_widget(window_, docs_, tab_.lstdocs);
  fill_list_widget(window_, converts_, tab_.lstConverts);
  // Any mode other than kConverts shows as doctrines, so one of the two buttons is always the one
  // to check.
  opt_doctrines_->setChecked(tab_.Optiongroup1 != reader::ApologeticsTab::kConverts);
  opt_converts_->setChecked(tab_.Optiongroup1 == reader::ApologeticsTab::kConverts);
}

}  // namespace tessarine::gui
