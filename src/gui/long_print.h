// Printing and PDF files of a web view's page, however long the page: the wait has no time
// limit, shows a busy cursor and a window with a Cancel button once it lasts, and never lets a
// printer go while the web engine may still paint into it.
#pragma once

#include <QString>
#include <memory>

class QPrinter;
class QWebEngineView;
class QWidget;

namespace tessarine::gui {

// Paints the view's page into `printer` (a print preview's pages, or the printer itself) and
// waits until it is done or the user cancels. `owner` holds the printer: after a Cancel it is
// kept until the engine has finished, and what it still paints then goes into a file that is
// thrown away, never to the printer (so the caller ends its preview after a Cancel).
enum class Painted { All, Failed, Cancelled };
Painted paint_page(QWebEngineView* view, QPrinter* printer, std::shared_ptr<QPrinter> owner, QWidget* parent);
// Waits until the view's page is whole: a page that takes in the rest of itself as the reader
// scrolls has a script function wholePage(done), which takes it all in and then calls done.
// False when the user cancelled the wait.
bool take_whole_page(QWebEngineView* view, QWidget* parent);
// A print preview of the view's page, whole, with paint_page; a Cancel closes it.
void preview_page(QWebEngineView* view, QWidget* parent);

// Saves the view's page, whole, as a PDF file, waiting as above; false when it failed or was cancelled
// (a file the engine finishes after a Cancel is removed).
bool save_page_pdf(QWebEngineView* view, const QString& file, QWidget* parent);

// A printer at screen resolution (a printer-resolution preview rasterises to tens of megabytes).
std::shared_ptr<QPrinter> screen_printer();

}  // namespace tessarine::gui
