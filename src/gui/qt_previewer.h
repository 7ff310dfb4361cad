// The report previewer in Qt: a window of tabs, one document each in a web view, with a toolbar
// to print the current document (through a print preview at screen resolution), save it as a
// PDF file, or close the window. Documents are written to files of a private temporary folder
// and loaded from there, so their size is not limited.
#pragma once

#include <QDialog>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/previewer.h"

class QTabWidget;
class QToolBar;
class QWebEngineView;

namespace tessarine::gui {

class QtPreviewer : public QDialog, public platform::Previewer {
  Q_OBJECT
 public:
  explicit QtPreviewer(QWidget* parent = nullptr);

  void create() override;
  void set_toolbar_mode(int mode) override;
  void show_document(const platform::ReportDocument& document, const std::string& caption, bool new_tab) override;
  std::size_t tab_count() const override;
  bool visible() const override { return isVisible(); }
  void show_modal() override;
  bool save_pdf(const std::filesystem::path& file) override;

  // The print preview of the current tab's document.
  void print();
  // The save dialog, then save_pdf.
  void save_as_pdf();

  QTabWidget* tabs() const { return tabs_; }
  QToolBar* toolbar() const { return toolbar_; }
  QWebEngineView* current_view() const;
  // Links of the program's own scheme (lnkx://...) clicked in a document are handed, as their
  // address, to this handler after the click has been dealt with (never inside it), and the
  // view stays on its document. Other addresses are not followed.
  void set_link_handler(std::function<void(const std::string& url)> handler) { link_handler_ = std::move(handler); }
  // Gives the toolbar a "Master Menu" button that runs `handler` (the way back to the master
  // index from any report).
  void set_master_handler(std::function<void()> handler);

  // Waits until the current tab's document has loaded; false after `ms` milliseconds.
  bool wait_loaded(int ms = 15000) const;

 private:
  QWebEngineView* make_view();
  QToolBar* toolbar_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTemporaryDir files_;
  int documents_ = 0;
  std::function<void(const std::string&)> link_handler_;
  std::function<void()> master_handler_;
  class QAction* master_action_ = nullptr;
};

}  // namespace tessarine::gui
