#include "reader/snippets.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "xbase/text.h"

namespace tessarine::reader {
namespace {

// The words are marked where the search found them: its fold ignores case and takes the straight
// quotes typed for the curly ones of the text.
using xbase::fold_find;
using xbase::trim;
using xbase::trim_view;
constexpr auto npos = std::string_view::npos;

bool present(std::string_view word) { return !trim_view(word).empty(); }

// A sentence starts after the last full stop before p (a question mark never starts one).
std::size_t sentence_start(std::string_view t, std::size_t p) {
  if (p == 0) return 0;
  std::size_t dot = t.rfind('.', p - 1);
  return dot == npos ? 0 : dot + 1;
}

// A sentence ends at the first full stop from its start; only when no full stop follows at all
// does a question mark end it. npos: it runs to the end of the text.
std::size_t sentence_end(std::string_view t, std::size_t start) {
  std::size_t e = t.find('.', start);
  if (e == npos) e = t.find('?', start);
  return e;
}

std::string_view sentence(std::string_view t, std::size_t start) {
  std::size_t e = sentence_end(t, start);
  return e == npos ? t.substr(start) : t.substr(start, e - start + 1);
}

// Every result row passes through here: the text between the characters to escape is
// appended a stretch at a time.
void append_escaped(std::string& out, std::string_view s) {
  static constexpr auto special = [] {
    std::array<bool, 256> a{};
    for (unsigned char c : {'&', '<', '>', '"'}) a[c] = true;
    return a;
  }();
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!special[static_cast<unsigned char>(s[i])]) continue;
    out.append(s.substr(from, i - from));
    switch (s[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += "&quot;"; break;
    }
    from = i + 1;
  }
  out.append(s.substr(from));
}

void trim_in_place(std::string& s) {
  const std::string_view t = trim_view(s);
  if (t.size() == s.size()) return;
  const std::size_t lead = static_cast<std::size_t>(t.data() - s.data());
  s.resize(lead + t.size());
  s.erase(0, lead);
}

// Steps shared by both functions: mark the first occurrence of each word in the snippet's own
// text, escape the text, and append the link.
std::string finish(std::string_view snippet, std::string_view psearch1, std::string_view psearch2,
                   long long plinkparid) {
  std::array<std::pair<std::size_t, std::size_t>, 2> marks;  // [begin, end) in the snippet
  std::size_t n = 0;
  for (std::string_view word : {psearch1, psearch2}) {
    if (!present(word)) continue;
    std::string_view w = trim_view(word);
    std::size_t at = fold_find(snippet, w);
    if (at != npos) marks[n++] = {at, at + w.size()};
  }
  // Overlapping marks (one word inside the other) become one marked stretch: the reader sees
  // the same red letters and the markup stays well formed.
  std::sort(marks.begin(), marks.begin() + n);
  if (n == 2 && marks[1].first < marks[0].second) {
    marks[0].second = std::max(marks[0].second, marks[1].second);
    n = 1;
  }

  std::string out;
  out.reserve(snippet.size() + snippet.size() / 8 + 96);
  std::size_t pos = 0;
  for (std::size_t m = 0; m < n; ++m) {
    const auto [b, e] = marks[m];
    append_escaped(out, snippet.substr(pos, b - pos));
    out += "<font color=\"#FF0000\" >";
    append_escaped(out, snippet.substr(b, e - b));
    out += "</font>";
    pos = e;
  }
  append_escaped(out, snippet.substr(pos));
  out += "<a href=\"lnkx://LinkparID/";
  out += std::to_string(plinkparid);
  out += "\">Read More</a>";
  trim_in_place(out);
  return out;
}

}  // namespace

std::string searchc(std::string_view ptext, std::string_view psearch1, std::string_view psearch2,
                    long long plinkparid) {
  std::string_view t = ptext;
  std::string snippet;
  const bool first = present(psearch1), second = present(psearch2);
  const std::string_view w1 = trim_view(psearch1), w2 = trim_view(psearch2);

  if (first && second) {
    std::size_t p1 = fold_find(t, w1), p2 = fold_find(t, w2);
    if (p1 != npos && p2 != npos) {
      std::string_view s1 = sentence(t, sentence_start(t, p1));
      std::string_view s2 = sentence(t, sentence_start(t, p2));
      if (s1.starts_with(s2))
        snippet = std::string(s1);
      else if (p2 >= p1)
        snippet = std::string(s1) + "..." + std::string(s2);
      else
        snippet = std::string(s2) + "..." + std::string(s1);
    } else {
      snippet = std::string(sentence(t, p1 != npos ? sentence_start(t, p1) : 0));
    }
  } else if (first) {
    std::size_t p1 = fold_find(t, w1);
    std::size_t start = p1 == npos ? 0 : sentence_start(t, p1);
    std::string_view rest = t.substr(start);
    if (sentence_end(t, start) == npos) {
      snippet = std::string(rest);
    } else {
      std::string_view s = sentence(t, start);
      snippet = std::string(s);
      if (s.size() < 250) {
        // A short sentence is lengthened to about 250 characters of what follows it.
        std::string_view window = rest.substr(0, 250);
        std::size_t dot = window.rfind('.');
        if (dot != npos && dot + 1 > 100) {
          snippet = std::string(window.substr(0, dot + 1));
        } else if (window.size() == rest.size()) {
          snippet = std::string(window);
        } else {
          std::size_t blank = window.rfind(' ');
          // A window without any blank is kept whole rather than cut down to nothing.
          std::string_view cut = blank == npos ? window : window.substr(0, blank + 1);
          snippet = trim(cut) + ".";
        }
      }
    }
  } else {
    // No first word: the opening of the text, up to its first full stop (or question mark), at
    // least 200 characters.
    std::size_t z = t.find('.');
    if (z == npos) z = t.find('?');
    z = z == npos ? 0 : z + 1;
    if (z < 200) z = 200;
    snippet = trim(t.substr(0, std::min(z, t.size()))) + ".. ";
  }

  trim_in_place(snippet);
  snippet += "..";
  return finish(snippet, psearch1, psearch2, plinkparid);
}

std::string searchr(std::string_view ptext, std::string_view psearch1, std::string_view psearch2,
                    long long plinkparid) {
  std::string snippet = trim(ptext) + "..";
  return finish(snippet, psearch1, psearch2, plinkparid);
}

}  // namespace tessarine::reader
