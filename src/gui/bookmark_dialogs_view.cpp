/*
 * Builds one of four Qt windows for a bookmark or category model, chosen by the model's dynamic
 * type. Each view fills its widgets from the model once, when it is made. From then on a button
 * click goes through run, which copies the typed texts back into the model and then passes the
 * button's work to press, so the model's methods see what is on screen. The views and their button
 * handlers keep references or raw pointers to the model, so the model has to outlive its view.
 */
#include "gui/bookmark_dialogs_view.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>

#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "reader/bookmark_dialogs.h"

namespace tessarine::gui {

namespace {

using reader::AddCatDialog;
using reader::AddMarkDialog;
using reader::BookmarkDialog;
using reader::EditCatDialog;
using reader::EditMarkDialog;

// Shared form of the add and edit views. It lays out the fields, Save and the category row; a
// derived class supplies do_save and adds the remaining buttons, which is why buttons_ is
// protected.
class BookmarkDialogView : public QDialog {
 public:
  // editing changes only the category label, which gets a trailing "*": a caption of "X" is shown
  // as "X*".
  BookmarkDialogView(BookmarkDialog& model, const char* caption, bool editing, QWidget* parent)
      : QDialog(parent), model_(model) {
    setObjectName(QString::fromStdString(model.kind()));
    setWindowTitle(to_qt(caption));
    resize(560, 520);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    writer_ = line(model.Text1.text, "Text1");
    title_ = line(model.Text2.text, "Text2");
    chapter_ = line(model.Text3.text, "Text3");
    form->addRow(to_qt(model.lblWriter.caption), writer_);
    form->addRow(to_qt(model.lblTitle.caption), title_);
    form->addRow(to_qt(model.lblChapter.caption), chapter_);
    passage_ = new QPlainTextEdit(to_qt(model.Edit2.text), this);
    passage_->setObjectName("Edit2");
    form->addRow(to_qt(model.lblPassage.caption), passage_);
    note_ = new QPlainTextEdit(to_qt(model.Edit1.text), this);
    note_->setObjectName("Edit1");
    note_->setMaximumHeight(90);
    form->addRow(to_qt(model.lblNote.caption), note_);
    category_ = new QComboBox(this);
    category_->setObjectName("Combo1");
    category_->setEditable(true);
    // The box is editable, so a name not in the list can be typed. NoInsert stops Enter from
    // adding that text to the list, whose entries come only from the model's choices.
    category_->setInsertPolicy(QComboBox::NoInsert);
    auto* add_new = dialog_button(model.Command3.caption, "Command3", this);
    auto* cat_row = new QHBoxLayout;
    cat_row->addWidget(category_, 1);
    cat_row->addWidget(add_new);
    form->addRow(to_qt(editing ? model.lblCategory.caption + "*" : model.lblCategory.caption), cat_row);
    layout->addLayout(form);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    layout->addLayout(buttons_);
    auto* save = dialog_button(model.Command1.caption, "Command1", this);
    buttons_->addWidget(save);
    // do_save is called from the handler, not from this constructor: by the time of a click the
    // derived part exists and the virtual call reaches its override.
    connect(save, &QPushButton::clicked, this, [this] { run([this] { do_save(); }); });
    connect(add_new, &QPushButton::clicked, this, [this] {
      // The list is filled again afterwards because add_new may have changed the model's choices.
      // Text typed in the box survives the refill, since run has already put it in Combo1, unless
      // add_new itself replaces it.
      run([this] { model_.add_new(); });
      fill_categories();
    });
    fill_categories();
  }

  // Kept out of the constructor so that a derived class decides where Close stands: buttons appear
  // in the order they are added, and the edit view puts its own button between Save and Close.
  void add_close() {
    auto* close = dialog_button(model_.Command2.caption, "Command2", this);
    buttons_->addWidget(close);
    connect(close, &QPushButton::clicked, this, [this] { run([this] { model_.close(); }); });
  }

 protected:
  // Runs inside run, so the model already holds the typed texts.
  virtual void do_save() = 0;
  // The typed texts into the model, then the model's button.
  void run(const std::function<void()>& work) {
    model_.Text1.text = from_qt(writer_->text());
    model_.Text2.text = from_qt(title_->text());
    model_.Text3.text = from_qt(chapter_->text());
    model_.Edit2.text = from_qt(passage_->toPlainText());
    model_.Edit1.text = from_qt(note_->toPlainText());
    model_.Combo1.text = from_qt(category_->currentText());
    press(this, model_, work);
  }
  // Escape and the window's close button arrive here and count as Close. QDialog::reject is not
  // called, so this override does not hide the window itself; that is left to press.
  void reject() override { run([this] { model_.close(); }); }

  QHBoxLayout* buttons_ = nullptr;

 private:
  QLineEdit* line(const std::string& text, const char* name) {
    auto* e = new QLineEdit(to_qt(text), this);
    e->setObjectName(name);
    return e;
  }
  // The order matters: adding the first item to an empty combo box makes it current and puts its
  // text in the edit field. Setting the edit text last brings back the model's own text, even when
  // it matches none of the choices.
  void fill_categories() {
    category_->clear();
    for (const std::string& c : model_.choices) category_->addItem(to_qt(c));
    category_->setEditText(to_qt(model_.Combo1.text));
  }

  // Private, and of the base type; each derived view keeps a second reference to the same object
  // with its full type, because save and del are called on that.
  BookmarkDialog& model_;
  QLineEdit* writer_ = nullptr;
  QLineEdit* title_ = nullptr;
  QLineEdit* chapter_ = nullptr;
  QPlainTextEdit* passage_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
  QComboBox* category_ = nullptr;
};

class AddMarkView : public BookmarkDialogView {
 public:
  AddMarkView(AddMarkDialog& model, QWidget* parent)
      : BookmarkDialogView(model, AddMarkDialog::kCaption, false, parent), model_(model) {
    add_close();
  }

 protected:
  void do_save() override { model_.save(); }

 private:
  AddMarkDialog& model_;
};

class EditMarkView : public BookmarkDialogView {
 public:
  // The finished row reads, from the left: the lblRequired text, the stretch, Command1, Command4,
  // Command2.
  EditMarkView(EditMarkDialog& model, QWidget* parent)
      : BookmarkDialogView(model, EditMarkDialog::kCaption, true, parent), model_(model) {
    auto* del = dialog_button(model.Command4.caption, "Command4", this);
    buttons_->addWidget(del);
    connect(del, &QPushButton::clicked, this, [this] { run([this] { model_.del(); }); });
    add_close();
    auto* required = new QLabel(to_qt(model.lblRequired.caption), this);
    required->setObjectName("lblRequired");
    // Index 0 places the label before the stretch added by the base, so it stays at the left edge
    // while the buttons keep to the right.
    buttons_->insertWidget(0, required);
  }

 protected:
  void do_save() override { model_.save(); }

 private:
  EditMarkDialog& model_;
};

// The two category dialogs: one box and their buttons.
class CategoryView : public QDialog {
 public:
  // The text box is passed apart from the model because the two models expose theirs differently,
  // one as a field and one through a function. The view writes to it at each click, so it must
  // last as long as the view.
  CategoryView(platform::Dialog& model, const char* caption, const std::string& label, reader::TextBox& box,
               QWidget* parent)
      : QDialog(parent), model_(model), box_(box) {
    setObjectName(QString::fromStdString(model.kind()));
    setWindowTitle(to_qt(caption));
    resize(380, 120);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(to_qt(label), this));
    edit_ = new QLineEdit(to_qt(box.text), this);
    edit_->setObjectName("txtCategory");
    layout->addWidget(edit_);
    buttons_ = new QHBoxLayout;
    buttons_->addStretch(1);
    layout->addLayout(buttons_);
  }
  // Adds a button to the right of those already there. The handler holds its own copy of work, so
  // the caller's function object may be a temporary.
  void button(const std::string& caption, const char* name, std::function<void()> work) {
    auto* b = dialog_button(caption, name, this);
    buttons_->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, work] { run(work); });
  }
  // Run when the window is dismissed by other means than a button. It is set after construction;
  // while it is empty, dismissing just closes the window.
  std::function<void()> on_close;

 protected:
  // Unlike the bookmark views, this one also calls QDialog::reject, so the window closes once the
  // model's close has run.
  void reject() override {
    if (on_close) run(on_close);
    QDialog::reject();
  }

 private:
  // The text goes into the box before work starts; otherwise save would work on the text the box
  // held earlier.
  void run(const std::function<void()>& work) {
    box_.text = from_qt(edit_->text());
    press(this, model_, work);
  }
  platform::Dialog& model_;
  reader::TextBox& box_;
  QLineEdit* edit_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
};

}  // namespace

// The caller owns the returned window. The typed pointer m is captured by value in the handlers,
// so it stays usable after this function returns, for as long as the model lives.
std::unique_ptr<QDialog> make_bookmark_dialog_view(platform::Dialog& model, QWidget* parent) {
  if (auto* m = dynamic_cast<AddMarkDialog*>(&model)) return std::make_unique<AddMarkView>(*m, parent);
  if (auto* m = dynamic_cast<EditMarkDialog*>(&model)) return std::make_unique<EditMarkView>(*m, parent);
  if (auto* m = dynamic_cast<AddCatDialog*>(&model)) {
    auto view = std::make_unique<CategoryView>(*m, AddCatDialog::kCaption, m->lblCategory.caption, m->txtCategory, parent);
    view->button(m->cmdSave.caption, "cmdSave", [m] { m->save(); });
    view->button(m->cmdClose.caption, "cmdClose", [m] { m->close(); });
    view->on_close = [m] { m->close(); };
    return view;
  }
  if (auto* m = dynamic_cast<EditCatDialog*>(&model)) {
    auto view = std::make_unique<CategoryView>(*m, EditCatDialog::kCaption, m->lblCategory.caption, m->txtCategory(), parent);
    view->button(m->cmdSave.caption, "cmdSave", [m] { m->save(); });
    view->button(m->cmdClose.caption, "cmdClose", [m] { m->close(); });
    view->button(m->cmdDelete.caption, "cmdDelete", [m] { m->del(); });
    view->on_close = [m] { m->close(); };
    return view;
  }
  return nullptr;
}

}  // namespace tessarine::gui
