/*
 * Draws the navigator's dialog models as Qt dialogs and feeds the user's input back to them. A
 * view fills its widgets from the model while it is constructed. After that the buttons and Escape
 * go through the view's run(), which copies the widgets' state into the model and only then hands
 * the model's method to press(). After a tick, an option or a book choice in a search dialog, a
 * sync call copies the model back into the widgets. The state lives in the model, which a view
 * holds by reference, so the model must exist as long as its view is in use.
 */
#include "gui/nav_search_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <vector>

#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "navigator/edit_reports.h"
#include "navigator/search_dialogs.h"

namespace tessarine::gui {

namespace {

using navigator::AddRefDialog;
using navigator::BibleDialog;
using navigator::EditPrefDialog;
using navigator::Search2Dialog;
using navigator::SearchBDialog;
using navigator::SearchDialog;

// One view serves the search dialogs, and the class the model casts to decides its parts. A Bible
// dialog gets radio options and a book list, a SearchBDialog also a passage box and a Greek
// button. Tick boxes and their two buttons depend on has_boxes().
class SearchView : public QDialog {
 public:
  SearchView(SearchDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QString::fromStdString(model.kind()));
    setWindowTitle(to_qt(SearchDialog::kCaption));
    // The program's icon (early.ico of the home folder) is every dialog's.
    auto* layout = new QVBoxLayout(this);
    auto* words = new QFormLayout;
    // Both word boxes are created even for a dialog that does not show them, because run() reads
    // them each time.
    word1_ = new QLineEdit(to_qt(model.Text1.text), this);
    word1_->setObjectName("Text1");
    word2_ = new QLineEdit(to_qt(model.Text2.text), this);
    word2_->setObjectName("Text2");
    bible_ = dynamic_cast<BibleDialog*>(&model);
    if (!bible_) {
      words->addRow(to_qt(model.Label1.caption), word1_);
      words->addRow(to_qt(model.Label2.caption), word2_);
    } else {
      word1_->hide();
      word2_->hide();
    }
    // A Search2Dialog asks for words as well as a book, so the boxes just hidden as for a Bible
    // dialog are shown again and get their rows here.
    if (dynamic_cast<Search2Dialog*>(&model)) {
      word1_->show();
      word2_->show();
      words->addRow(to_qt(model.Label1.caption), word1_);
      words->addRow(to_qt(model.Label2.caption), word2_);
    }
    layout->addLayout(words);
    if (bible_) add_bible(*bible_, layout);
    if (model.has_boxes()) {
      auto* grid = new QGridLayout;
      int i = 0;
      for (auto& b : model.boxes) {
        auto* box = new QCheckBox(to_qt(b.box.caption), this);
        box->setObjectName(QString::fromStdString(b.name));
        // Three boxes go in a row: the fifth, with i = 4, lands in row 1, column 1.
        grid->addWidget(box, i / 3, i % 3);
        const std::string name = b.name;
        // Qt emits clicked for a press of the box but not for setChecked(), so sync_boxes() can
        // set the boxes from here without re-entering this handler. The sync shows what tick()
        // left in the model, in the other boxes too.
        connect(box, &QCheckBox::clicked, this, [this, name](bool on) {
          run([this, name, on] { model_.tick(name, on); });
          sync_boxes();
        });
        boxes_.push_back(box);
        ++i;
      }
      layout->addLayout(grid);
      sync_boxes();
    }
    auto* buttons = new QHBoxLayout;
    if (model.has_boxes()) {
      auto* clear = dialog_button(model.cmdClear.caption, "cmdClear", this);
      auto* all = dialog_button(model.cmdSelect.caption, "cmdSelect", this);
      connect(clear, &QPushButton::clicked, this, [this] { run([this] { model_.clear_all(); }); sync_boxes(); });
      connect(all, &QPushButton::clicked, this, [this] { run([this] { model_.select_all(); }); sync_boxes(); });
      buttons->addWidget(clear);
      buttons->addWidget(all);
    }
    buttons->addStretch(1);
    if (auto* b = dynamic_cast<SearchBDialog*>(&model)) {
      greek_ = dialog_button(b->cmdGreek.caption, "cmdGreek", this);
      connect(greek_, &QPushButton::clicked, this, [this, b] { run([b] { b->greek(); }); });
      buttons->addWidget(greek_);
    }
    auto* search = dialog_button(model.cmdSearch.caption, "cmdSearch", this);
    search->setDefault(true);
    auto* close = dialog_button(model.cmdClose.caption, "cmdClose", this);
    connect(search, &QPushButton::clicked, this, [this] { run([this] { model_.search_now(); }); });
    connect(close, &QPushButton::clicked, this, [this] { run([this] { model_.close(); }); });
    buttons->addWidget(search);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // This must follow the button row: for a SearchBDialog it sets the visibility of greek_, which
    // is null until that row is built.
    sync_bible();
  }

 protected:
  // Escape counts as the Close button. The base reject() is not called, so hiding the window is
  // left to press().
  void reject() override { run([this] { model_.close(); }); }

 private:
  void add_bible(BibleDialog& b, QVBoxLayout* layout) {
    auto* options = new QHBoxLayout;
    for (std::size_t i = 0; i < b.options.size(); ++i) {
      auto* r = new QRadioButton(to_qt(b.options[i]), this);
      r->setObjectName(QString("Option%1").arg(i + 1));
      // The model counts options from 1 and the vector from 0: i = 0 makes Option1 and passes n =
      // 1.
      const int n = static_cast<int>(i) + 1;
      connect(r, &QRadioButton::clicked, this, [this, n] {
        run([this, n] {
          // choose_option() is called through the derived classes, hence a cast for each. The sync
          // afterwards redraws options, books and texts from what the choice left in the model.
          if (auto* s2 = dynamic_cast<Search2Dialog*>(&model_)) s2->choose_option(n);
          if (auto* sb = dynamic_cast<SearchBDialog*>(&model_)) sb->choose_option(n);
        });
        sync_bible();
      });
      options->addWidget(r);
      options_.push_back(r);
    }
    layout->addLayout(options);
    auto* form = new QFormLayout;
    combo_ = new QComboBox(this);
    combo_->setObjectName("Combo1");
    combo_->setEditable(true);
    // With the default policy, Enter would add the typed text to the list, which is meant to
    // mirror m1books.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(to_qt(b.lblBook.caption), combo_);
    if (auto* sb = dynamic_cast<SearchBDialog*>(&b)) {
      passage_ = new QLineEdit(this);
      passage_->setObjectName("Text3");
      form->addRow(to_qt(sb->lblPassage.caption), passage_);
      // activated comes from a choice by the user, not from changes made in code, so the refill in
      // sync_bible() does not start choose_book() again.
      connect(combo_, &QComboBox::activated, this, [this, sb](int) {
        run([this, sb] { sb->choose_book(from_qt(combo_->currentText())); });
        sync_bible();
      });
    }
    layout->addLayout(form);
  }

  // The model's state into the widgets.
  void sync_boxes() {
    // The constructor fills boxes_ in the order of model_.boxes, so equal indexes mean the same
    // box; the loop stops at the shorter of the two.
    for (std::size_t i = 0; i < boxes_.size() && i < model_.boxes.size(); ++i) boxes_[i]->setChecked(model_.boxes[i].box.value);
  }
  void sync_bible() {
    // Other search dialogs have no combo_ or options, so the constructor can call this for any
    // model.
    if (!bible_) return;
    // Qt ignores setChecked(false) on the checked button of an exclusive group. When the option
    // goes from 1 to 3, the first button therefore stays checked until the third is checked, which
    // clears it.
    for (std::size_t i = 0; i < options_.size(); ++i) options_[i]->setChecked(bible_->option == static_cast<int>(i) + 1);
    combo_->blockSignals(true);
    combo_->clear();
    for (const auto& book : bible_->m1books) combo_->addItem(to_qt(book));
    // The text is set after the refill, because the first item added to an empty combo box becomes
    // current and puts its own text in the edit line.
    combo_->setEditText(to_qt(bible_->Combo1.text));
    combo_->blockSignals(false);
    if (auto* sb = dynamic_cast<SearchBDialog*>(bible_)) {
      passage_->setText(to_qt(sb->Text3.text));
      greek_->setVisible(sb->cmdGreek.visible);
    }
  }
  // The widgets' texts into the model, then the model's button.
  void run(const std::function<void()>& work) {
    // The copy comes before work so that the model's method sees what is typed now. Whatever that
    // method then changes in the model wins, and a sync shows it.
    model_.Text1.text = from_qt(word1_->text());
    model_.Text2.text = from_qt(word2_->text());
    if (bible_) bible_->Combo1.text = from_qt(combo_->currentText());
    // A dynamic_cast of a null pointer gives null, so a dialog without bible_ passes here;
    // passage_ exists exactly when this cast succeeds.
    if (auto* sb = dynamic_cast<SearchBDialog*>(bible_)) sb->Text3.text = from_qt(passage_->text());
    press(this, model_, work);
  }

  SearchDialog& model_;
  // The same object as model_, seen as a Bible dialog, or null when it is not one.
  BibleDialog* bible_ = nullptr;
  QLineEdit* word1_ = nullptr;
  QLineEdit* word2_ = nullptr;
  QLineEdit* passage_ = nullptr;
  QComboBox* combo_ = nullptr;
  QPushButton* greek_ = nullptr;
  std::vector<QCheckBox*> boxes_;
  // options_[i] stands for option i + 1 of the model.
  std::vector<QRadioButton*> options_;
};

// Two tick boxes over an EditPrefDialog. The model is read once, in the constructor, and no sync
// follows a button.
class EditPrefView : public QDialog {
 public:
  EditPrefView(EditPrefDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("editpref");
    setWindowTitle(to_qt(EditPrefDialog::kCaption));
    auto* layout = new QVBoxLayout(this);
    web_ = new QCheckBox(to_qt(model.chkWeb.caption), this);
    web_->setObjectName("chkWeb");
    web_->setChecked(model.chkWeb.value);
    link_ = new QCheckBox(to_qt(model.chkLink.caption), this);
    link_->setObjectName("chkLink");
    link_->setChecked(model.chkLink.value);
    layout->addWidget(web_);
    layout->addWidget(link_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = dialog_button(model.Command1.caption, "Command1", this);
    auto* cancel = dialog_button(model.Command2.caption, "Command2", this);
    connect(save, &QPushButton::clicked, this, [this] { run([this] { model_.save(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { run([this] { model_.cancel(); }); });
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
  }

 protected:
  void reject() override { run([this] { model_.cancel(); }); }

 private:
  // The ticks are copied for Cancel and Escape as well as for Save, so cancel() too finds the
  // boxes' present state in the model.
  void run(const std::function<void()>& work) {
    model_.chkWeb.value = web_->isChecked();
    model_.chkLink.value = link_->isChecked();
    press(this, model_, work);
  }
  EditPrefDialog& model_;
  QCheckBox* web_ = nullptr;
  QCheckBox* link_ = nullptr;
};

// A text box and a drop-down list over an AddRefDialog, filled once from the model.
class AddRefView : public QDialog {
 public:
  AddRefView(AddRefDialog& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("addref");
    setWindowTitle(to_qt(AddRefDialog::kCaption));
    resize(560, 360);
    auto* layout = new QFormLayout(this);
    text_ = new QPlainTextEdit(to_qt(model.Edit1.text), this);
    text_->setObjectName("Edit1");
    layout->addRow(to_qt(model.Label1.caption), text_);
    combo_ = new QComboBox(this);
    combo_->setObjectName("Combo1");
    for (const auto& d : model.myarr) combo_->addItem(to_qt(d));
    // chosen is an index into myarr, so the items must stay in that order; -1 selects nothing.
    combo_->setCurrentIndex(model.chosen);
    layout->addRow(to_qt(model.Label3.caption), combo_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save = dialog_button(model.Command1.caption, "Command1", this);
    auto* close = dialog_button(model.Command2.caption, "Command2", this);
    connect(save, &QPushButton::clicked, this, [this] { run([this] { model_.save(); }); });
    connect(close, &QPushButton::clicked, this, [this] { run([this] { model_.close(); }); });
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addRow(buttons);
  }

 protected:
  void reject() override { run([this] { model_.close(); }); }

 private:
  void run(const std::function<void()>& work) {
    model_.Edit1.text = from_qt(text_->toPlainText());
    // currentIndex() is -1 when nothing is selected, as with an empty list, and chosen then takes
    // that value.
    model_.chosen = combo_->currentIndex();
    press(this, model_, work);
  }
  AddRefDialog& model_;
  QPlainTextEdit* text_ = nullptr;
  QComboBox* combo_ = nullptr;
};

}  // namespace

// The model's class, not its kind string, picks the view. The cast to SearchDialog also accepts
// the classes derived from it, so one branch covers the search dialogs.
std::unique_ptr<QDialog> make_nav_dialog_view(platform::Dialog& model, QWidget* parent) {
  if (auto* m = dynamic_cast<SearchDialog*>(&model)) return std::make_unique<SearchView>(*m, parent);
  if (auto* m = dynamic_cast<EditPrefDialog*>(&model)) return std::make_unique<EditPrefView>(*m, parent);
  if (auto* m = dynamic_cast<AddRefDialog*>(&model)) return std::make_unique<AddRefView>(*m, parent);
  return nullptr;
}

// Each kind leads to the same factory. A new kind needs its name here and, unless its model is one
// of the three classes tested above, a branch there.
void register_nav_dialog_views(QtUi& ui) {
  for (const char* kind : {"search1", "search2", "searchb", "search3", "search4", "editpref", "addref"})
    ui.register_dialog_view(kind, make_nav_dialog_view);
}

}  // namespace tessarine::gui
