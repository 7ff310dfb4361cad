/*
 * Lists the candidate paragraphs under the old text and writes the selected row back to the model
 * when the dialog ends. Qt's accept() and reject() both pass through done(), so the pick is stored
 * there and not in a button's handler.
 */
#include "gui/paragraph_pick_view.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "import/authors_tools.h"

namespace tessarine::gui {

ParagraphPickView::ParagraphPickView(import::ParagraphPick& pick, QWidget* parent) : QDialog(parent), pick_(pick) {
  setObjectName(import::ParagraphPick::kKind);
  setWindowTitle("Paragraphs");
  resize(900, 600);
  auto* layout = new QVBoxLayout(this);
  auto* old_text = new QLabel(to_qt(pick.text), this);
  old_text->setObjectName("text");
  old_text->setWordWrap(true);
  layout->addWidget(old_text);
  list_ = new QListWidget(this);
  list_->setObjectName("rows");
  for (const std::string& t : pick.texts) list_->addItem(to_qt(t));
  // A chosen index outside the list falls back to the first row: 5 with three texts selects row 0.
  // An empty list gets no selection.
  if (list_->count() > 0) list_->setCurrentRow(static_cast<int>(pick.chosen < pick.texts.size() ? pick.chosen : 0));
  layout->addWidget(list_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void ParagraphPickView::done(int result) {
  // currentRow() is -1 without a selection, and chosen then keeps its value. The pick is stored
  // before release() so that it is in place once the model is released.
  if (list_->currentRow() >= 0) pick_.chosen = static_cast<std::size_t>(list_->currentRow());
  pick_.release();
  QDialog::done(result);
}

std::unique_ptr<QDialog> make_paragraph_pick_view(platform::Dialog& model, QWidget* parent) {
  auto* pick = dynamic_cast<import::ParagraphPick*>(&model);
  if (!pick) return nullptr;
  return std::make_unique<ParagraphPickView>(*pick, parent);
}

}  // namespace tessarine::gui
