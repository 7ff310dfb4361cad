// The exporter's text work, apart from the SWORD library so that it can be tested on its own:
// UTF-8 to Windows-1252, a verse's OSIS markup to its plain and tagged text, a dictionary
// entry to its fields.
#pragma once

#include <string>
#include <vector>

namespace tessarine::sword_text {

// Hebrew numbers are stored this much higher than Greek ones.
constexpr int kHebrewOffset = 10000;

// Characters that Windows-1252 cannot hold are folded to a base letter where they have one,
// dropped when they are marks without width, and become '?' otherwise.
std::string to_cp1252(const std::string& utf8);
// Characters that Windows-1252 cannot hold become HTML character references ("&#8219;"), for
// text that is only ever shown on a page; zero-width marks are dropped.
std::string to_cp1252_refs(const std::string& utf8);

std::string decode_entities(const std::string& s);
// Blanks collapsed, none before closing punctuation, none at the ends.
std::string tidy(const std::string& s);

// A word (or the words) of one <w> element and the Strong's numbers it carries.
struct TaggedWord {
  std::string english;
  std::vector<int> numbers;  // Hebrew ones with kHebrewOffset added
};

struct Rendered {
  std::string plain;   // the verse's words
  std::string tagged;  // the words with their Strong's numbers after them
  std::vector<TaggedWord> words;
};

Rendered render_osis(const std::string& raw);

// Tabs and line ends become blanks: a field of a tab-separated line.
std::string clean_field(std::string s);

// One dictionary entry.
struct LexEntry {
  int number = 0;
  std::string word;        // the transliteration, Windows-1252 as near as it goes
  std::string word_page;   // the same with the letters Windows-1252 lacks as character references
  std::string english;     // a short gloss
  std::string definition;  // the definition as plain text
  // The headword: Greek in the dictionary's Beta code; Hebrew in its own letters, as
  // character references.
  std::string lemma;
};

LexEntry parse_lexicon_entry(const std::string& raw, bool hebrew);

}  // namespace tessarine::sword_text
