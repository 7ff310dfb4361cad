/*
 * Connects the start form's buttons to its model and gives the navigator a factory for previewer
 * windows. Each window made is kept in windows_ until destruction, so the raw pointers held by its
 * handlers stay valid. The factory captures this object, which is why the destructor takes it back
 * from the navigator.
 */
#include "gui/navigator_windows.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <utility>

namespace tessarine::gui {

NavigatorWindows::NavigatorWindows(navigator::Navigator& nav) : nav_(nav), start_(nav) {
  form_.setObjectName("test1");
  form_.setWindowTitle(navigator::StartForm::kCaption);
  auto* layout = new QHBoxLayout(&form_);
  master_ = new QPushButton(navigator::StartForm::kMasterMenuCaption, &form_);
  master_->setObjectName("Command2");
  close_ = new QPushButton(navigator::StartForm::kCloseCaption, &form_);
  close_->setObjectName("Command1");
  layout->addWidget(master_);
  layout->addWidget(close_);
  QObject::connect(master_, &QPushButton::clicked, &form_, [this] { start_.command2(); });
  QObject::connect(close_, &QPushButton::clicked, &form_, [this] {
    start_.command1();
    form_.close();
  });

  nav_.new_previewer = [this]() -> platform::Previewer* {
    // The first window hangs under the form and each later one under the window before it: form,
    // first, second, third.
    QWidget* parent = windows_.empty() ? &form_ : static_cast<QWidget*>(windows_.back().get());
    windows_.push_back(std::make_unique<QtPreviewer>(parent));
    QtPreviewer* w = windows_.back().get();
    // A link that parse_report_link() cannot read is ignored.
    w->set_link_handler([this, w](const std::string& url) {
      if (auto link = navigator::parse_report_link(url)) navigator::runreport(nav_, link->code, link->key, w);
    });
    // The master index again, in this window (a report link with code 0 opens another one).
    w->set_master_handler([this, w] {
      // With the factory taken out, runreport() has no means of making another window and uses w.
      auto make = std::exchange(nav_.new_previewer, nullptr);
      navigator::runreport(nav_, 0, "", w);
      nav_.new_previewer = std::move(make);
    });
    return w;
  };
}

NavigatorWindows::~NavigatorWindows() {
  // Each window is the parent of the next: the last goes first.
  while (!windows_.empty()) windows_.pop_back();
  nav_.new_previewer = nullptr;
}

}  // namespace tessarine::gui
