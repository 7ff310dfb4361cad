// Tab captions looked up from a report link's key. Each leaves the selected table or cursor as
// it found it; the tables searched stay on the row found (or at their end).
#pragma once

#include <string>
#include <string_view>

#include "xbase/session.h"

namespace tessarine::navigator {

// The trimmed subtitle1 of the section that holds paragraph `ptupar1`; "Text" when there is none.
std::string gethead2(xbase::Session& s, std::string_view ptupar1);
// The trimmed subtitle1 of section `ptupar1`; "Text" when there is none.
std::string gethead3(xbase::Session& s, std::string_view ptupar1);
// The trimmed name of person `ptupar1`; "List" when there is none.
std::string getpage(xbase::Session& s, std::string_view ptupar1);

}  // namespace tessarine::navigator
