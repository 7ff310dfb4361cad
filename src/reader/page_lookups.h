// Look-ups that page builders and templates call while a page is made: a picture written to a
// file, its caption line, whether a person has writings, and the joined text of a Bible passage.
// Each selects again the table that was selected when it was called, and opens what it needs.
#pragma once

#include <string>

namespace tessarine::xbase {
class Session;
class WorkArea;
}
namespace tessarine::platform {
class PageEngine;
}

namespace tessarine::reader {

// Writes the picture of image `myid` to images/p<id>.<type> under the session's folder and
// returns that file's full path; "" for 0 or an id no row has. `images` is left on the row,
// with no order, for getcap.
std::string getimg(xbase::Session& session, long long myid);
// The portrait of the person `person` stands on, written as getimg writes it; "" when the
// person has none (or `person` stands at its end).
std::string portrait(xbase::Session& session, const xbase::WorkArea& person);
// The caption line of the row `images` stands on ("caption [artist year]"); it searches for
// `myid` only when `images` stands at its end. Call it right after getimg for the same id.
std::string getcap(xbase::Session& session, long long myid);
// True when `writings` has a row of the person; `writings` is left on it (or at its end).
bool haswrit(xbase::Session& session, long long ppers);
// The texts of the verse `plinkparid` and the verses after it up to verse `pverse2`, joined by
// single blanks; the walk keeps to the verse's book and chapter.
std::string getpar2(xbase::Session& session, long long plinkparid, long long pverse2);

// Makes the four callable from templates: getimg(id), getcap(id), haswrit(id), getpar2(id, verse).
void register_lookups(platform::PageEngine& engine, xbase::Session& session);

}  // namespace tessarine::reader
