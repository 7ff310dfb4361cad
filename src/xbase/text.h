// The library's text rules, in one place. Library text is Windows-1252 bytes.
//
// Never compare library texts with == by accident: a field comes back padded to its width, and
// the library's equality is a prefix test. Pick the rule that the sentence you are writing means.
#pragma once

#include <string>
#include <string_view>

namespace tessarine::xbase {

// Record searches and plain comparisons of fields and variables: the left text equals the right
// one when it begins with it ("CCC2" equals "CCC"; "" equals anything; "AB" does not equal "ABC").
bool search_equal(std::string_view left, std::string_view right);

// Queries: the two texts are compared only as far as the shorter one reaches.
bool query_equal(std::string_view a, std::string_view b);

// Windows-1252 upper case, one byte for one byte (never a fold that turns one letter into two):
// a-z, the accented letters 0xE0-0xFE except 0xF7, and 0x9A, 0x9C, 0x9E, 0xFF.
char upper_char(char c);
std::string upper(std::string_view s);
void upper_in_place(std::string& s);
char lower_char(char c);
std::string lower(std::string_view s);

// Blank-only trimming (tabs and line ends are kept).
std::string_view trim_view(std::string_view s);
std::string_view rtrim_view(std::string_view s);
std::string_view ltrim_view(std::string_view s);
std::string trim(std::string_view s);
std::string rtrim(std::string_view s);
std::string ltrim(std::string_view s);

// Case-insensitive (Windows-1252) equality of whole texts: file, table and routine names.
bool iequal(std::string_view a, std::string_view b);
// Case-insensitive substring test; an empty needle is found everywhere.
bool icontains(std::string_view haystack, std::string_view needle);
// Position of the first case-insensitive occurrence, or npos.
std::size_t ifind(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// Text searches: a word typed matches the text without regard to case, and the straight
// apostrophe and quotation mark typed match the curly ones of the text (0x91, 0x92 as ', 0x93,
// 0x94 as "). Each byte folds to one byte, so positions in the folded text are the text's own.
char fold_char(char c);
std::string fold(std::string_view s);
bool fold_contains(std::string_view haystack, std::string_view needle);
std::size_t fold_find(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// Text padded with blanks (or cut) to a width, as a character field stores it.
std::string pad(std::string_view s, std::size_t width);

// Windows-1252 <-> UTF-8 at the edges (pages read from the web, the Qt layer, test output).
std::string cp1252_to_utf8(std::string_view s);
// Characters that Windows-1252 cannot hold become '?'.
std::string utf8_to_cp1252(std::string_view s);

}  // namespace tessarine::xbase
