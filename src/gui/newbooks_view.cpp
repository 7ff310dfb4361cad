/*
 * Shows the new books in a read-only grid and passes the one possible answer, Add, to the model.
 * The button and reject() both end in add(), which calls the model only while it is unreleased and
 * then hides the window.
 */
#include "gui/newbooks_view.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "gui/qt_text.h"
#include "startup/add_on_merge.h"

namespace tessarine::gui {

using startup::NewBooksDialog;

NewBooksView::NewBooksView(NewBooksDialog& dialog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dialog_(dialog) {
  setObjectName("gtest");
  setFixedSize(NewBooksDialog::kWidth, NewBooksDialog::kHeight);

  const auto& rows = dialog.rows();
  const auto& captions = dialog.captions();
  grid_ = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(captions.size()), this);
  grid_->setObjectName("grid");
  grid_->setGeometry(25, 10, 590, 250);
  QStringList headers;
  for (const auto& c : captions) headers << to_qt(c);
  grid_->setHorizontalHeaderLabels(headers);
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A row may be shorter or longer than the captions: missing cells stay empty and surplus ones
  // are dropped.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size() && c < captions.size(); ++c)
      grid_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(to_qt(rows[r][c])));
  grid_->setColumnWidth(0, 200);
  grid_->horizontalHeader()->setStretchLastSection(true);

  auto* button = new QPushButton("&Add", this);
  button->setObjectName("Add");
  button->setGeometry(125, 270, 90, 25);
  button->setDefault(true);
  connect(button, &QPushButton::clicked, this, [this] { add(); });
}

void NewBooksView::add() {
  // The window may be closed after the model is released, and the merge must not be answered
  // twice.
  if (!dialog_.released()) dialog_.add();
  hide();
}

// Add comes first, so that the model has its answer before the base class ends the dialog.
void NewBooksView::reject() {
  add();
  QDialog::reject();
}

std::unique_ptr<QDialog> make_new_books_view(platform::Dialog& model, QWidget* parent) {
  auto* dialog = dynamic_cast<NewBooksDialog*>(&model);
  if (!dialog) return nullptr;
  return std::make_unique<NewBooksView>(*dialog, parent);
}

}  // namespace tessarine::gui
