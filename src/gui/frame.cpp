/*
 * Generates a start page from a template and shows it in a browser that fills the window. Page and
 * window talk in two ways: links with the lnkx scheme are caught before navigation, and script
 * calls reach methods registered on the browser. Handlers are set up in the constructor, so they
 * are in place before show_page navigates.
 */
#include "gui/frame.h"

#include <QResizeEvent>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <fstream>

#include "platform/page_engine.h"
#include "platform/variables.h"
#include "xbase/text.h"

namespace tessarine::gui {

namespace {
const char* kFramePage = R"(<!DOCTYPE html>
<html><head><meta charset="windows-1252"><title><%= title %></title>
<style>body { font-family: sans-serif; margin: 2em; } a { color: #000080; }</style>
<script>
var win = null;
function SetRef(o) { win = o; document.getElementById('state').textContent = 'Connected to the window.'; }
function ask() { if (win) win.call('hello', ['page'], function (r) { document.getElementById('state').textContent = r; }); }
</script></head>
<body>
<h1><%= title %></h1>
<p>This page was made by the page engine at start.</p>
<p><a href="lnkx://SectionID/1">A link the window handles</a> &middot; <a href="#" onclick="ask(); return false;">Call the window</a></p>
<p id="state">Not connected.</p>
</body></html>
)";
}  // namespace

std::filesystem::path write_frame_page(const std::filesystem::path& folder) {
  platform::Variables vars;
  vars.set("title", xbase::Value("Tessarine"));
  platform::PageEngine engine;
  // The engine is given a pointer, so vars has to live until render is done.
  engine.set_private(&vars);
  platform::PageResult page = engine.render(kFramePage, "frame.pgt");
  std::filesystem::path file = folder / "frame.htm";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // A failed render still writes a page, showing the error text escaped so that it cannot act as
  // markup.
  out << (page.ok ? page.html : "<html><body>" + platform::html_escape(page.error) + "</body></html>");
  return file;
}

FrameWindow::FrameWindow(QWidget* parent) : QWidget(parent), ui_(this) {
  setWindowTitle("Tessarine");
  browser_ = std::make_unique<QtBrowser>(this);
  browser_->register_method("hello", [](const std::vector<std::string>& args) {
    return "The window greets the " + (args.empty() ? std::string("page") : args[0]) + ".";
  });
  browser_->set_before_navigate([this](const std::string& url, bool& cancel) {
    if (xbase::upper(url.substr(0, 7)) == "LNKX://") {
      cancel = true;
      ui_.transient("Link: " + url);
    }
  });
  // The page's SetRef function exists only once the page has loaded, so the window is handed over
  // here and not right after navigate.
  connect(browser_->view()->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (ok && !browser_->set_ref()) ui_.transient("The page did not take the window.");
  });
}

void FrameWindow::show_page(const std::filesystem::path& page) {
  browser_->set_trusted_folders({page.parent_path()});
  browser_->navigate(page.string());
}

void FrameWindow::resizeEvent(QResizeEvent* event) {
  // There is no layout, so the browser is sized by hand.
  browser_->view()->setGeometry(0, 0, event->size().width(), event->size().height());
}

}  // namespace tessarine::gui
