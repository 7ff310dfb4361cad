// The search reports: the text of the library and of the Bible, a Bible passage, the titles of
// writings and of encyclopedia articles, the verses of a Strong's number, and one verse in the
// interlinear view (its Greek words, its text in every translation and its commentary).
#pragma once

#include <string>
#include <string_view>

#include "navigator/report_dispatch.h"
#include "navigator/search_dialogs.h"

namespace tessarine::navigator {

// The commentary whose notes the interlinear view prints under the verse.
inline constexpr long long kCommentaryWriting = 3704;
inline constexpr long long kEncyclopediaWriting = 3663;

// A word as the report forms print it in their headings: trimmed, in upper case, with a blank
// after every character ("fide" gives "F I D E ").
std::string spaced_upper(std::string_view word);

// True when the text holds the first word and, when one is given, the second one (trimmed,
// without regard to case; the words are plain text, nothing in them has a meaning).
bool holds_words(std::string_view text, std::string_view word1, std::string_view word2);

// The interlinear view of one verse: writes the verse's translations into prefs.tnote and its
// commentary into prefs.tnote2, builds greek2 (the verse's Greek words, or Matthew 1:1's when
// it has none) and renders interl. The caption names the verse asked for.
void interlinear_view(ReportRun& run, const Passage& verse);

}  // namespace tessarine::navigator
