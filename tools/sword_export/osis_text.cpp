#include "osis_text.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tessarine::sword_text {
namespace {

bool next_code_point(const std::string& s, std::size_t& i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) {
    cp = 0xFFFD;
    ++i;
    return true;
  }
  cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return true;
}

// Letters outside Windows-1252 that the transliterations use (Latin Extended-A and -B, Latin
// Extended Additional), folded to their base letter; '.' marks a code point without one.
char fold_latin(char32_t cp) {
  static const char ext_ab[] =
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi..JjKk.LlLlLl..LlNnNnNn...OoOoOo..RrRrRrSsSsSs"
      "SsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz.b...............................Oo.............Uu..............."
      ".............AaIiOoUuUuUuUuUu.AaAa....GgKkOoOo..j...Gg..NnAa....AaAaEeEeIiIiOoOoRrRrUuUuSsTt..Hh"
      "......AaEeOoOoOoOoYy............................";
  static const char ext_additional[] =
      "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMmMmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRr"
      "SsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVvWwWwWwWwWwXxXxYyZzZzZzhtwy......AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"
      "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy......";
  char c = '.';
  if (cp >= 0x100 && cp < 0x250) c = ext_ab[cp - 0x100];
  else if (cp >= 0x1E00 && cp < 0x1F00) c = ext_additional[cp - 0x1E00];
  else if (cp == 0x2BC || cp == 0x2BE || cp == 0x2BF || cp == 0x2C8 || cp == 0x2CA) c = '\'';
  return c == '.' ? '\0' : c;
}

std::string attribute(const std::string& tag, const std::string& name) {
  std::string key = " " + name + "=\"";
  std::size_t p = tag.find(key);
  if (p == std::string::npos) return {};
  p += key.size();
  std::size_t e = tag.find('"', p);
  return e == std::string::npos ? std::string() : tag.substr(p, e - p);
}

std::string tag_name(const std::string& tag) {  // "<w lemma=..>" -> "w", "</w>" -> "/w"
  std::size_t i = 1, j = 1;
  while (j < tag.size() && tag[j] != ' ' && tag[j] != '>' && tag[j] != '/') ++j;
  if (tag.size() > 1 && tag[1] == '/') {
    j = 2;
    while (j < tag.size() && tag[j] != ' ' && tag[j] != '>') ++j;
    return tag.substr(1, j - 1);
  }
  return tag.substr(i, j - i);
}

// The text after the end of the book's last verse is not scripture (the WEB module appends its
// glossary to Revelation 22:21): cut at the closing book division or a glossary division.
std::string cut_after_book(const std::string& raw) {
  std::size_t cut = std::string::npos;
  for (std::size_t p = raw.find("<div"); p != std::string::npos; p = raw.find("<div", p + 4)) {
    std::size_t e = raw.find('>', p);
    if (e == std::string::npos) break;
    std::string tag = raw.substr(p, e - p + 1);
    std::string type = attribute(tag, "type");
    if ((type == "book" && !attribute(tag, "eID").empty()) || type == "glossary") {
      cut = p;
      break;
    }
  }
  return cut == std::string::npos ? raw : raw.substr(0, cut);
}

std::string strip_tags(const std::string& s) {
  std::string out;
  bool in_tag = false;
  for (char c : s) {
    if (c == '<') {
      in_tag = true;
      out += ' ';
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      out += c;
    }
  }
  return out;
}

// The text without its markup, nothing put in the markup's place.
std::string drop_tags(const std::string& s) {
  std::string out;
  bool in_tag = false;
  for (char c : s) {
    if (c == '<') in_tag = true;
    else if (c == '>') in_tag = false;
    else if (!in_tag) out += c;
  }
  return out;
}

std::string text_of(const std::string& entry, const std::string& open_tag, const std::string& close_tag) {
  std::size_t p = entry.find(open_tag);
  if (p == std::string::npos) return {};
  p = entry.find('>', p);
  if (p == std::string::npos) return {};
  std::size_t e = entry.find(close_tag, p);
  if (e == std::string::npos) return {};
  return entry.substr(p + 1, e - p - 1);
}

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '.' || s.back() == ';' || s.back() == ','))
    s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

// Both conversions: with `refs`, what Windows-1252 lacks becomes a character reference instead
// of being folded or lost.
std::string convert_to_cp1252(const std::string& utf8, bool refs) {
  static const std::map<char32_t, unsigned char> high = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
      {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
  };
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    next_code_point(utf8, i, cp);
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
    } else if (auto it = high.find(cp); it != high.end()) {
      out += static_cast<char>(it->second);
    } else if (cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xFEFF || cp == 0x200E || cp == 0x200F) {
      // zero-width marks
    } else if (refs && cp != 0xFFFD && (cp < 0x80 || cp > 0x9F)) {
      out += "&#" + std::to_string(static_cast<unsigned long>(cp)) + ";";
    } else if (cp >= 0x300 && cp <= 0x36F) {
      // combining accents: the base letter stays
    } else if (char f = fold_latin(cp)) {
      out += f;
    } else if (cp == 0x2010 || cp == 0x2011 || cp == 0x2012) {
      out += '-';
    } else if (cp == 0x00A0 || cp == 0x2002 || cp == 0x2003 || cp == 0x2009 || cp == 0x202F) {
      out += ' ';
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace

std::string to_cp1252(const std::string& utf8) { return convert_to_cp1252(utf8, false); }
std::string to_cp1252_refs(const std::string& utf8) { return convert_to_cp1252(utf8, true); }


std::string decode_entities(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    std::size_t semi = s.find(';', i);
    if (semi == std::string::npos || semi - i > 8) {
      out += s[i];
      continue;
    }
    std::string name = s.substr(i + 1, semi - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else {
      out += s.substr(i, semi - i + 1);
    }
    i = semi;
  }
  return out;
}

// Blanks collapsed, none before closing punctuation, none at the ends.
std::string tidy(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if ((c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')') && !out.empty() &&
        out.back() == ' ')
      out.pop_back();
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  std::size_t b = 0;
  while (b < out.size() && out[b] == ' ') ++b;
  return out.substr(b);
}

// Renders one verse of OSIS markup. Notes are dropped; where a note stood between two words
// (the WEB module writes "God<note>..</note>created") a blank takes its place. "¶" paragraph
// marks are dropped. The divine name is set in capitals wherever it is marked, however deep:
// in the KJV the capitals tell which Hebrew name stands behind "LORD", and in the words the
// translators supplied the module writes the name as "Lord" inside the mark. A possessive inside
// the mark keeps its own case: "LORDâs", as the printed text reads.
Rendered render_osis(const std::string& raw_in) {
  std::string raw = cut_after_book(raw_in);
  Rendered r;
  std::vector<std::vector<std::string>> lemma_stack;
  struct OpenWord {
    std::size_t start;  // where its words begin in r.plain
    std::vector<int> numbers;
  };
  std::vector<OpenWord> word_stack;
  int note_depth = 0;
  int divine_depth = 0;
  bool possessive = false;  // after an apostrophe inside the divine name, up to the word's end
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] == '<') {
      std::size_t e = raw.find('>', i);
      if (e == std::string::npos) break;
      std::string tag = raw.substr(i, e - i + 1);
      i = e + 1;
      std::string name = tag_name(tag);
      bool self_closing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
      if (name == "note") {
        if (!self_closing) ++note_depth;
        continue;
      }
      if (name == "/note") {
        if (note_depth > 0) --note_depth;
        if (note_depth == 0) {
          r.plain += ' ';
          r.tagged += ' ';
        }
        continue;
      }
      if (note_depth > 0) continue;
      if (name == "divineName" && !self_closing) {
        ++divine_depth;
        continue;
      }
      if (name == "/divineName") {
        if (divine_depth > 0) --divine_depth;
        possessive = false;
        continue;
      }
      if (name == "w" && !self_closing) {
        std::vector<std::string> numbers;
        std::vector<int> values;
        std::istringstream lemmas(attribute(tag, "lemma"));
        for (std::string l; lemmas >> l;) {
          if (l.rfind("strong:", 0) != 0 || l.size() < 9) continue;
          char lang = l[7];
          int n = std::atoi(l.c_str() + 8);
          if (n <= 0) continue;
          if (lang == 'G') {
            numbers.push_back("<" + std::to_string(n) + ">");
            values.push_back(n);
          } else if (lang == 'H') {
            numbers.push_back("(" + std::to_string(n + kHebrewOffset) + ")");
            values.push_back(n + kHebrewOffset);
          }
        }
        lemma_stack.push_back(numbers);
        word_stack.push_back({r.plain.size(), values});
        continue;
      }
      if (name == "/w") {
        if (!lemma_stack.empty()) {
          for (const auto& n : lemma_stack.back()) r.tagged += " " + n;
          lemma_stack.pop_back();
        }
        if (!word_stack.empty()) {
          if (!word_stack.back().numbers.empty())
            r.words.push_back({r.plain.substr(word_stack.back().start), word_stack.back().numbers});
          word_stack.pop_back();
        }
        continue;
      }
      // Any other element: its words stay, its markup goes. A line break or division stands
      // between words.
      if (name == "lb" || name == "l" || name == "/l" || name == "div" || name == "p" || name == "/p") {
        r.plain += ' ';
        r.tagged += ' ';
      }
      continue;
    }
    if (note_depth > 0) {
      ++i;
      continue;
    }
    // A few verses of the KJV module open the divine name with the marker of another format,
    // "\nd ", as text, and close it with the element: the marker opens the mark.
    if (raw.compare(i, 4, "\\nd ") == 0) {
      ++divine_depth;
      i += 4;
      continue;
    }
    if (raw.compare(i, 4, "\\nd*") == 0) {
      if (divine_depth > 0) --divine_depth;
      possessive = false;
      i += 4;
      continue;
    }
    if (divine_depth > 0) {
      std::size_t mark = 0;  // the length of an apostrophe here, as the module may write it
      for (const char* a : {"'", "\xE2\x80\x99", "&apos;", "&#8217;", "&#x2019;"})
        if (raw.compare(i, std::char_traits<char>::length(a), a) == 0) mark = std::char_traits<char>::length(a);
      if (mark) {
        r.plain += raw.substr(i, mark);
        r.tagged += raw.substr(i, mark);
        i += mark;
        possessive = true;
        continue;
      }
    }
    char c = raw[i];
    if (divine_depth > 0) {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) possessive = false;
      if (!possessive && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    r.plain += c;
    r.tagged += c;
    ++i;
  }
  auto finish = [](std::string s) {
    s = decode_entities(s);
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
      if (s.compare(i, 2, "\xC2\xB6") == 0) {  // the pilcrow
        i += 2;
        continue;
      }
      out += s[i++];
    }
    return tidy(to_cp1252(out));
  };
  r.plain = finish(r.plain);
  r.tagged = finish(r.tagged);
  for (TaggedWord& w : r.words) w.english = finish(w.english);
  return r;
}

std::string clean_field(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

LexEntry parse_lexicon_entry(const std::string& raw, bool hebrew) {
  LexEntry e;
  std::string n = attribute(raw.substr(0, raw.find('>') + 1), "n");
  e.number = std::atoi(n.c_str());
  // The headword in its own script (an orth element without a type), in Beta code (type
  // "writing", the Greek dictionary's only), and the transliteration (type "trans").
  std::string script, beta;
  for (std::size_t p = raw.find("<orth"); p != std::string::npos; p = raw.find("<orth", p + 5)) {
    std::size_t close = raw.find('>', p);
    if (close == std::string::npos) break;
    std::string tag = raw.substr(p, close - p + 1);
    std::size_t end = raw.find("</orth>", close);
    if (end == std::string::npos) break;
    const std::string type = attribute(tag, "type");
    const std::string value = raw.substr(close + 1, end - close - 1);
    if (type.empty() && script.empty()) script = value;
    if (type == "writing" && beta.empty()) beta = value;
    if (type == "trans" && e.word.empty()) e.word = value;
  }
  std::string def = tidy(decode_entities(strip_tags(text_of(raw, "<def", "</def>"))));
  std::string gloss;
  if (!hebrew) {
    std::size_t p = def.find(":--");
    if (p != std::string::npos) gloss = def.substr(p + 3);
  } else {
    std::size_t p = def.rfind(" - ");
    if (p != std::string::npos) gloss = def.substr(p + 3);
    else if ((p = def.find(":-")) != std::string::npos) gloss = def.substr(p + 2);
  }
  if (std::size_t dot = gloss.find(". "); dot != std::string::npos) gloss = gloss.substr(0, dot);
  if (gloss.empty()) gloss = def.substr(0, def.find_first_of(";:."));
  for (char& c : gloss)
    if (c == '{' || c == '}') c = ' ';
  e.english = tidy(to_cp1252(trim(gloss)));
  if (e.english.size() > 60) {
    std::size_t cut = e.english.rfind(' ', 60);
    e.english = e.english.substr(0, cut == std::string::npos ? 60 : cut);
  }
  // The definition without the words in the original script (which Windows-1252 cannot hold).
  std::string body = raw;
  for (std::size_t p = body.find("<orth"); p != std::string::npos; p = body.find("<orth", p)) {
    std::size_t close = body.find('>', p);
    std::string tag = body.substr(p, close - p + 1);
    std::size_t end = body.find("</orth>", close);
    if (end == std::string::npos) break;
    if (attribute(tag, "type") == "trans") {
      p = end;
      continue;
    }
    body.erase(p, end + 7 - p);
  }
  std::string plain = tidy(to_cp1252(decode_entities(strip_tags(body))));
  // Words in other scripts left in the definition became '?': drop runs of them.
  std::string cleaned;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] == '?' && ((i + 1 < plain.size() && plain[i + 1] == '?') || (i > 0 && plain[i - 1] == '?')))
      continue;
    cleaned += plain[i];
  }
  e.definition = tidy(cleaned);
  // The transliteration's markup (a raised letter: "y<hi rend="super">e</hi>hôvâh") goes, its
  // letters stay.
  const std::string word = decode_entities(drop_tags(e.word));
  e.word = tidy(to_cp1252(word));
  e.word_page = tidy(to_cp1252_refs(word));
  if (hebrew) {
    // Several spellings may follow the headword, separated by blanks: the first is the headword.
    const std::string first = tidy(decode_entities(drop_tags(script)));
    e.lemma = to_cp1252_refs(first.substr(0, first.find(' ')));
  } else {
    e.lemma = tidy(to_cp1252(decode_entities(beta)));
  }
  return e;
}

}  // namespace tessarine::sword_text
