// The history of the Church by period and event with the passages they cite, the doctrines with
// their scriptural, early and magisterial quotations, the question sets and their answers, the
// Bible art and maps, the pictures of a subject or an event, the Mass and the "Top 50" list.
#pragma once

#include "xbase/session.h"

namespace tessarine::navigator {

inline constexpr long long kMassWriting = 3711;

// doctdetail: the passages (doclink rows) of one quotation with its doctrine and the quotation's
// text, by category, subcat, descr, docid, rectype, sortno, ref1, docrefid and linkparid.
xbase::WorkArea& doctdetail(xbase::Session& s, long long docrefid);

}  // namespace tessarine::navigator
