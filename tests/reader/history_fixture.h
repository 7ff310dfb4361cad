// The reader fixture library with a history added: periods, events, their pictures, passages
// and quotations, a writer with three writings for the read list, and the history templates.
//
// lstyearsort: "all events", "Early Church" (the second row, the tab's default), "Middle Ages",
//   "Modern"
// events1 (table order; year in brackets):
//   1 "Ecumenical Council: Nicaea" (325, Early Church): picture 7, article 100, person 1 (who has
//     writings), quotes "Y", references key 1, map 8: every link
//   2 "Papal Election of Leo" (440, Early Church): no link at all
//   3 "Ecumenical Council: Trent" (1545, Modern): person 3 (no writings), quotes "Y"
//   4 "Ecumenical Council: Ephesus" (431, Early Church)
//   5 "Death of Jerome" (420, Middle Ages): references key 1 as well
//   6 "Papal Election of Gregory" (590, Middle Ages): references key 2 (501 passages)
#pragma once

#include "reader_fixture.h"

namespace tessarine::reader::testing {

inline constexpr long long kThreeWritings = 5;  // the person with writings 50, 51 and 52

struct HistoryLibrary : ReaderLibrary {
  HistoryLibrary();
  // Writes the tables and templates; a ReaderRun made afterwards finds them.
  void write_all();
};

}  // namespace tessarine::reader::testing
