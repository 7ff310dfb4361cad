/*
 * Shows the chooser's rows in a table and runs its routines from four buttons. ChooserModel copies
 * all rows at each reload and paints from that copy; only a tick in the first column writes back
 * to the chooser. The chooser asks for a reload through on_refresh, which the view sets in its
 * constructor and clears in its destructor. The chooser must outlive the view.
 */
#include "gui/gtest9_view.h"

#include <QAbstractTableModel>
#include <QResizeEvent>
#include <algorithm>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <vector>

#include "gui/qt_text.h"
#include "gui/qt_ui.h"
#include "import/download_offer.h"

namespace tessarine::gui {

using import::DownloadChooser;

// The grid shows a copy of the table taken at each refresh, so that painting never touches the
// session: a repaint while an import routine runs must not select another table under it.
class ChooserModel : public QAbstractTableModel {
 public:
  ChooserModel(DownloadChooser& chooser, QObject* parent) : QAbstractTableModel(parent), chooser_(chooser) { reload(); }

  // Everything is replaced between beginResetModel and endResetModel, so the grid drops its old
  // indexes and never uses one against the new rows. A reset also clears the selection.
  void reload() {
    beginResetModel();
    rows_.clear();
    const std::size_t columns = DownloadChooser::columns().size();
    for (std::size_t r = 0, n = chooser_.row_count(); r < n; ++r) {
      Row row;
      row.included = chooser_.included(r);
      // Column 0 is the check box and is kept in included, so the texts start at column 1 and
      // column c is stored in cells[c - 1]: column 3 is cells[2].
      for (std::size_t c = 1; c < columns; ++c) row.cells.push_back(to_qt(chooser_.cell(r, c)));
      rows_.push_back(std::move(row));
    }
    endResetModel();
  }

  // The table is flat: a valid parent means a cell, and cells have no children.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(DownloadChooser::columns().size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    // The first column has a check state and no text; the others have text, repeated as a tool tip
    // for cells too narrow to show it.
    if (index.column() == 0) {
      if (role == Qt::CheckStateRole) return row.included ? Qt::Checked : Qt::Unchecked;
      return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return row.cells[static_cast<std::size_t>(index.column() - 1)];
    return {};
  }

  // Returning false tells Qt that nothing changed; that is the answer for any column but the first
  // and any role but the check state.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    bool on = value.toInt() == Qt::Checked;
    auto r = static_cast<std::size_t>(index.row());
    chooser_.set_included(r, on);
    // The value is read back from the chooser, not taken from on, so the grid shows what the
    // chooser holds even if it did not take the change.
    rows_[r].included = chooser_.included(r);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.column() == 0) return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;  // shown, not edited
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const auto& cols = DownloadChooser::columns();
    if (section < 0 || section >= static_cast<int>(cols.size())) return {};
    return QString::fromLatin1(cols[static_cast<std::size_t>(section)].caption);
  }

 private:
  struct Row {
    bool included = false;
    std::vector<QString> cells;  // the text columns
  };
  // Used by reload and setData only; painting reads rows_.
  DownloadChooser& chooser_;
  std::vector<Row> rows_;
};

// The sizes set here are those of the restored window. It opens maximised, and resizeEvent then
// fits the grid and buttons to the actual room.
DownloadChooserView::DownloadChooserView(DownloadChooser& chooser, QWidget* parent) : QDialog(parent), chooser_(chooser) {
  setObjectName("GridForm");
  setWindowTitle(to_qt(chooser.caption()));
  resize(950, 640);

  grid_ = new QTableView(this);
  grid_->setObjectName("grid1");
  grid_->setGeometry(24, 10, 900, 580);
  model_ = new ChooserModel(chooser, this);
  grid_->setModel(model_);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(28);
  grid_->verticalHeader()->hide();
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  const auto& cols = DownloadChooser::columns();
  for (std::size_t c = 0; c < cols.size(); ++c) grid_->setColumnWidth(static_cast<int>(c), cols[c].width);

  struct Button {
    const char* caption;
    int left;
    // A pointer to member lets one handler serve all four buttons.
    void (DownloadChooser::*press)();
  };
  const Button buttons[] = {{"&Select All", 125, &DownloadChooser::select_all},
                            {"D&eselect All", 225, &DownloadChooser::deselect_all},
                            {"&Download", 325, &DownloadChooser::download},
                            {"&Exit", 525, &DownloadChooser::exit}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
    button->setGeometry(b.left, 600, 90, 25);
    button->setAutoDefault(false);
    buttons_.push_back(button);
    // Copied because the array is local to the constructor and gone by the time a button is
    // clicked.
    auto press = b.press;
    connect(button, &QPushButton::clicked, this, [this, press] {
      try {
        (chooser_.*press)();
      } catch (...) {
        // A routine that ends the program ends the chooser with it; the exception goes on
        // once the chooser's loop is left.
        defer_exception(std::current_exception());
        // Hiding ends the dialog's loop. The exception is stored first, as it must not travel
        // through Qt's event handling.
        hide();
      }
      // Select All, for instance, leaves the window open; it goes away only when the routine has
      // released the chooser.
      if (chooser_.released()) hide();
    });
  }

  chooser_.on_refresh = [this] { refresh(); };
  setWindowState(Qt::WindowMaximized);
}

// The handler captures this view, so leaving it set would let a later refresh call into a
// destroyed object.
DownloadChooserView::~DownloadChooserView() { chooser_.on_refresh = nullptr; }

// The margins are 24 left and 26 right, 10 above and 60 below for the buttons. A window of 1200 x
// 800 gives a grid of 1150 x 730 and buttons at y = 750. The grid never gets smaller than 100
// either way, and the buttons keep their horizontal places.
void DownloadChooserView::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  int w = std::max(100, width() - 24 - 26), h = std::max(100, height() - 10 - 60);
  grid_->setGeometry(24, 10, w, h);
  for (QWidget* b : buttons_) b->move(b->x(), 10 + h + 10);
}

void DownloadChooserView::refresh() { model_->reload(); }

// The chooser is told first, so its state already says it is finished when the dialog's loop ends.
void DownloadChooserView::reject() {
  chooser_.exit();
  QDialog::reject();
}

std::unique_ptr<QDialog> make_download_chooser_view(platform::Dialog& model, QWidget* parent) {
  auto* chooser = dynamic_cast<DownloadChooser*>(&model);
  if (!chooser) return nullptr;
  return std::make_unique<DownloadChooserView>(*chooser, parent);
}

}  // namespace tessarine::gui
