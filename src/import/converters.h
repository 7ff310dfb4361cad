// The HTML converters: a downloaded page becomes text lines by turning a fixed list of break,
// paragraph and cell tags into line breaks; every other tag stays for the tag cleaners. The page
// processors and the Bible chapter parsers read the result one line per row.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace tessarine::import {

// Each converter reads `input` and writes `output` (deleted and written anew). An input that is
// missing, not a plain file or empty shows 'This file is empty!' in the transient message window,
// leaves `output` empty and gives false.
bool htmlconv(platform::Ui& ui, const std::filesystem::path& input, const std::filesystem::path& output);
// Also breaks before every bold italic opening, which marks a verse number.
bool htmlconvc(platform::Ui& ui, const std::filesystem::path& input, const std::filesystem::path& output);
bool htmlbib2(platform::Ui& ui, const std::filesystem::path& input, const std::filesystem::path& output);
// Breaks with an empty line (two line breaks).
bool htmlconv2(platform::Ui& ui, const std::filesystem::path& input, const std::filesystem::path& output);
// Removes anchors and lists with their content first (canon-law pages).
bool htmlconv3(platform::Ui& ui, const std::filesystem::path& input, const std::filesystem::path& output);

// The conversions on a text already read.
std::string htmlconv_text(std::string text);
std::string htmlconvc_text(std::string text);
std::string htmlbib2_text(std::string text);
std::string htmlconv2_text(std::string text);
std::string htmlconv3_text(std::string text);

// A downloaded page's bytes as Windows-1252: a page that declares UTF-8 (or declares nothing and
// is UTF-8 with characters beyond ASCII) is converted, since the cleaners work on Windows-1252
// bytes and would cut UTF-8 sequences apart; any other page is taken as it is. Either way the
// bytes that Windows-1252 leaves undefined (NUL, 0x81, 0x8D, 0x8F, 0x90, 0x9D) become "?": a
// table holding them cannot be read as Windows-1252 by other programs.
std::string page_to_cp1252(std::string bytes);

// A downloaded page read from its file for the import road: read_file, then page_to_cp1252.
// Every page text that reaches a table comes through here or through a converter.
std::string read_page(const std::filesystem::path& file);

// The whole file, or nothing when it is missing or not a plain file.
std::string read_file(const std::filesystem::path& file);

}  // namespace tessarine::import
