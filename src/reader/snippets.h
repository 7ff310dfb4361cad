// The HTML a results page shows for one result paragraph: a snippet around the search words
// (searchc) or the whole paragraph (searchr), the first occurrence of each word marked in red,
// followed by a "Read More" link that opens the paragraph.
//
// Every position is worked out on the paragraph's raw text; the text pieces are HTML-escaped only
// as they are written out, so a "<" or "&" in a paragraph never becomes markup and never moves a
// cut or a mark.
#pragma once

#include <string>
#include <string_view>

namespace tessarine::platform {
class PageEngine;
}

namespace tessarine::reader {

// ptext: the paragraph text; psearch1, psearch2: the search words as a result row holds them
// (padded or a single blank when absent: a word counts only when it holds something other than
// blanks); plinkparid: the paragraph id written into the link.
std::string searchc(std::string_view ptext, std::string_view psearch1, std::string_view psearch2,
                    long long plinkparid);
std::string searchr(std::string_view ptext, std::string_view psearch1, std::string_view psearch2,
                    long long plinkparid);

// Makes both functions callable from page templates, as searchc(partext, wsearch1, wsearch2,
// linkparid); their result is HTML already and goes into the page as it is (<%- ... %>).
void register_snippets(platform::PageEngine& engine);

}  // namespace tessarine::reader
