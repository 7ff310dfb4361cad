// The binder between control models and their widgets: every pair is drawn as its model says,
// the user's typing and ticking reach the model, drawing raises no signal, and a button keeps its
// access key while its caption stands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/tab_widgets.h"
#include "reader/controls.h"

namespace tessarine::gui {
namespace {

struct Bound {
  QWidget host;
  reader::Label label{"Title"};
  reader::Button button{"Go"};
  reader::CheckBox box{"Early"};
  reader::TextBox text;
  QLabel* label_w = new QLabel(&host);
  QPushButton* button_w = new QPushButton(&host);
  QCheckBox* box_w = new QCheckBox(&host);
  QLineEdit* text_w = new QLineEdit(&host);
  Binder binder;

  Bound() {
    binder.bind(label, label_w);
    binder.bind(button, button_w);
    binder.bind(box, box_w);
    binder.bind(text, text_w);
    host.show();
    binder.draw();
  }
};

TEST(Binder, DrawsEveryPairAsItsModelSays) {
  Bound b;
  EXPECT_EQ(b.label_w->text(), "Title");
  EXPECT_EQ(b.button_w->text(), "Go");
  EXPECT_EQ(b.box_w->text(), "Early");

  b.label.caption = "John 3";
  b.label.visible = false;
  b.button.enabled = false;
  b.box.value = true;
  b.box.visible = false;
  b.text.text = "grace";
  b.text.enabled = false;
  QSignalSpy clicked(b.box_w, &QCheckBox::clicked);
  QSignalSpy edited(b.text_w, &QLineEdit::textEdited);
  b.binder.draw();
  EXPECT_EQ(b.label_w->text(), "John 3");
  EXPECT_FALSE(b.label_w->isVisible());
  EXPECT_TRUE(b.button_w->isVisible());
  EXPECT_FALSE(b.button_w->isEnabled());
  EXPECT_TRUE(b.box_w->isChecked());
  EXPECT_FALSE(b.box_w->isVisible());
  EXPECT_EQ(b.text_w->text(), "grace");
  EXPECT_FALSE(b.text_w->isEnabled());
  EXPECT_EQ(clicked.count() + edited.count(), 0);
}

TEST(Binder, TypingAndTickingReachTheModel) {
  Bound b;
  QTest::keyClicks(b.text_w, "peace");
  EXPECT_EQ(b.text.text, "peace");
  QTest::mouseClick(b.box_w, Qt::LeftButton, {}, QPoint(4, b.box_w->height() / 2));
  EXPECT_TRUE(b.box.value);
  // The cursor stays where the user left it while the text is unchanged.
  b.text_w->setCursorPosition(2);
  b.binder.draw();
  EXPECT_EQ(b.text_w->cursorPosition(), 2);
}

TEST(Binder, ButtonKeepsItsAccessKeyUntilItsCaptionChanges) {
  Bound b;
  b.button_w->setText("&Go");
  b.binder.draw();
  EXPECT_EQ(b.button_w->text(), "&Go");
  b.button.caption = "Cancel";
  b.binder.draw();
  EXPECT_EQ(b.button_w->text(), "Cancel");
}

// A title too long for its label shows cut, with the whole title as tooltip; the label keeps
// the height of one line for every text (empty, short, long), bold or not.
TEST(Binder, OneLineLabelKeepsItsHeightAndCutsALongText) {
  QWidget host;
  auto* layout = new QVBoxLayout(&host);
  reader::Label model{""};
  auto* label = new OneLineLabel(&host);
  label->setStyleSheet("font-weight: bold;");
  auto* below = new QPushButton("Next Chapter", &host);
  layout->addWidget(label);
  layout->addWidget(below);
  layout->addStretch(1);
  host.setFixedWidth(200);
  Binder binder;
  binder.bind(model, label);
  host.show();
  const std::string long_title(120, 'x');
  int height = -1, button_y = -1;
  for (const std::string& caption : {std::string(), std::string("Genesis 5"), long_title, std::string("Ruth 1")}) {
    model.caption = caption;
    binder.draw();
    QApplication::processEvents();
    if (height < 0) height = label->height(), button_y = below->y();
    EXPECT_EQ(label->height(), height) << caption;
    EXPECT_EQ(below->y(), button_y) << caption;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << caption;
    const bool cut = caption == long_title;
    EXPECT_EQ(label->text() != QString::fromStdString(caption), cut) << caption;
    EXPECT_EQ(label->toolTip(), cut ? QString::fromStdString(caption) : QString()) << caption;
  }
  EXPECT_GT(height, 0);
}

}  // namespace
}  // namespace tessarine::gui
