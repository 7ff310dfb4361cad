// The tag cleaners: one piece of HTML (a line, a joined paragraph, a whole page) becomes plain
// text through an ordered list of character and entity replacements, footnote handling and the
// removal of the remaining tags. They touch no table and show nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessarine::import {

// The general cleaner (page processors, catechism, classic books, Bible chapters, snippets).
std::string notag(std::string_view text);
// A chapter page of the online Bible study site: the text from the verse-1 mark up to
// "FOOTNOTES", footnotes removed, runs of blanks shrunk to one.
std::string nobibletag(std::string_view text);
// A page of the catechism site: footnotes removed.
std::string cccnotag(std::string_view text);

// Replaces the leftmost occurrence of `pattern` by `repl` again and again, until none is left or
// `count` has reached `cap`; each replacement adds one to `count`, which a group of steps shares.
void capped_replace(std::string& text, std::string_view pattern, std::string_view repl, bool any_case,
                    int& count, int cap);
// Removes tags from the first "<" through the first ">" while that ">" lies after that "<",
// at most `cap` of them; a ">" before the first "<" stops it.
void tag_strip(std::string& text, int cap);

}  // namespace tessarine::import
