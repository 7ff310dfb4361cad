// The download offer at the end of the start-up checks, and the download chooser "gtest9": a
// grid over table download in which the user ticks documents and runs their import routines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/env.h"
#include "import/routines.h"
#include "platform/ui.h"

namespace tessarine::import {

// Writings read online that have an import routine and no text in their first paragraph.
// Asks "Would you like to download them now?" when there is one, and runs the chooser on Yes.
// Leaves writings selected.
void checkup2(common::Env& env, const RoutineRegistry& routines = RoutineRegistry::global());

// True when some writing is read online, has a routine and no text in its first paragraph.
bool has_download_candidates(common::Env& env);

// The chooser's model. The Qt view draws rows() in a grid and calls the four buttons.
class DownloadChooser : public platform::Dialog {
 public:
  static constexpr const char* kKind = "gtest9";

  struct Column {
    const char* caption;
    const char* field;
    int width;
  };
  // "Include" is a check box; the others are text.
  static const std::vector<Column>& columns();

  DownloadChooser(common::Env& env, const RoutineRegistry& routines);
  std::string kind() const override { return kKind; }

  const std::string& caption() const { return caption_; }

  // Prepares table download for the grid: every row unticked, the routine copied into its
  // writing, the status derived from that writing, and the "Available" rows ticked.
  void prepare();

  // The grid: one row per download row, in table order.
  std::size_t row_count() const;
  bool included(std::size_t row) const;       // 0-based
  void set_included(std::size_t row, bool on);  // the check box
  std::string cell(std::size_t row, std::size_t column) const;  // text of a text column

  // The buttons.
  void select_all();
  void deselect_all();
  void download();  // runs the ticked "Available" rows, then closes
  void exit();      // closes

  // The view redraws when the table changes under it (after each routine).
  std::function<void()> on_refresh;

 private:
  void refresh();
  xbase::Table& table() const;

  common::Env& env_;
  const RoutineRegistry& routines_;
  std::string caption_ = "Detail";
};

// Runs the routine that download row `row` (1-based) names as the chooser's Download button
// does: download selected and on that row, an error the routine raises shown as a message, the
// row's status "Complete" after a success; the end of the program passes through. True when
// the routine succeeded.
bool run_download_row(common::Env& env, const RoutineRegistry& routines, std::size_t row);

// Runs a routine by name as the chooser would: on the first download row that names it (its
// routine copied into the row's writing first, as the chooser's preparation does), or, for a
// routine no row names, with download selected on its first row. A name that is not registered
// shows the name followed by " not found". True when the routine succeeded.
bool run_routine_as_chooser(common::Env& env, const RoutineRegistry& routines, std::string_view name);

// Opens the chooser over download and returns when it has closed.
void gtest9(common::Env& env, const RoutineRegistry& routines = RoutineRegistry::global());

}  // namespace tessarine::import
