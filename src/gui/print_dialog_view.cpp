/*
 * Builds the print dialog from its model: read-only texts, two groups of options and two buttons.
 * A chosen option is written to the model at once, so Continue and Cancel have nothing to collect;
 * they call the model first and then end the Qt dialog.
 */
#include "gui/print_dialog_view.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui/qt_text.h"
#include "reader/print_export.h"

namespace tessarine::gui {

PrintDialogView::PrintDialogView(reader::PrintDialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
  setObjectName(QString::fromStdString(dialog.kind()));
  setWindowTitle(reader::PrintDialog::kCaption);
  if (parent) setWindowIcon(parent->windowIcon());
  auto* outer = new QVBoxLayout(this);

  auto* boxes = new QFormLayout;
  int n = 1;
  for (auto [label, box] : {std::pair{&dialog.lblText1, &dialog.Text1}, std::pair{&dialog.lblText2, &dialog.Text2},
                            std::pair{&dialog.lblText3, &dialog.Text3}}) {
    auto* edit = new QLineEdit(to_qt(box->text), this);
    edit->setObjectName(QString("Text%1").arg(n++));
    edit->setReadOnly(true);
    // Puts the start of a text too long for the box on show, not its end.
    edit->setCursorPosition(0);
    edit->setMinimumWidth(320);
    boxes->addRow(to_qt(label->caption), edit);
  }
  outer->addLayout(boxes);

  int g = 1;
  for (reader::OptionGroup* group : {&dialog.Optiongroup1, &dialog.Optiongroup2}) {
    auto* frame = new QGroupBox(to_qt(group->label), this);
    frame->setObjectName(QString("Optiongroup%1").arg(g++));
    // Radio buttons exclude each other within one parent, so giving each group its own frame lets
    // both groups keep a choice.
    auto* column = new QVBoxLayout(frame);
    std::vector<QRadioButton*> buttons;
    for (std::size_t i = 0; i < group->options.size(); ++i) {
      auto* b = new QRadioButton(to_qt(group->options[i]), frame);
      const int value = static_cast<int>(i) + 1;
      // The state is set before the connection is made, so filling the dialog writes nothing back.
      // A group value that matches no option leaves its buttons unchecked.
      b->setChecked(group->value == value);
      // A change of choice emits toggled twice, off for the old button and on for the new one, and
      // only the second may set the value. The handler points into the model's group, which must
      // outlive the buttons.
      connect(b, &QRadioButton::toggled, this, [group, value](bool on) {
        if (on) group->value = value;
      });
      column->addWidget(b);
      buttons.push_back(b);
    }
    options_.push_back(buttons);
    outer->addWidget(frame);
  }

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  continue_ = new QPushButton(to_qt(dialog.Command1.caption), this);
  continue_->setObjectName("Command1");
  continue_->setDefault(true);
  cancel_ = new QPushButton(to_qt(dialog.Command2.caption), this);
  cancel_->setObjectName("Command2");
  row->addWidget(continue_);
  row->addWidget(cancel_);
  outer->addLayout(row);
  connect(continue_, &QPushButton::clicked, this, [this] {
    dialog_.continue_click();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    dialog_.cancel_click();
    reject();
  });
}

// Groups count from 0 and options from 1: option(0, 2) gives options_[0][1]. Numbers out of range
// give nullptr.
QRadioButton* PrintDialogView::option(int group, int value) const {
  if (group < 0 || group >= static_cast<int>(options_.size())) return nullptr;
  const auto& g = options_[static_cast<std::size_t>(group)];
  return value >= 1 && value <= static_cast<int>(g.size()) ? g[static_cast<std::size_t>(value - 1)] : nullptr;
}

std::unique_ptr<QDialog> make_print_dialog_view(platform::Dialog& model, QWidget* parent) {
  auto* dialog = dynamic_cast<reader::PrintDialog*>(&model);
  if (!dialog) return nullptr;
  return std::make_unique<PrintDialogView>(*dialog, parent);
}

}  // namespace tessarine::gui
