/*
 * Turns the bytes of a downloaded page into Windows-1252 text in which chosen tags have become
 * line breaks. The file converters share convert, which reads the page, normalises its bytes and
 * hands the text to one of the text functions; those differ in their tag list, the break they
 * insert and whether blocks are removed first. read_page takes the same byte step but leaves the
 * tags alone. Nothing is remembered between calls.
 */
#include "import/converters.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBreak = "\r\n";

// Every occurrence of each entry, in list order, becomes the replacement. A replacement of line
// breaks can never complete an entry, so one pass per entry leaves none of it behind.
std::string replace_all(std::string text, const std::vector<std::string_view>& entries, std::string_view repl) {
  // Each entry found costs one rebuilt copy of the text, instead of moving the tail at every hit.
  // In "a<br>b<br>c" the loop appends a and b, each followed by the replacement, and the last
  // append adds c.
  for (std::string_view e : entries) {
    std::size_t at = text.find(e);
    if (at == std::string::npos) continue;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (at != std::string::npos) {
      out.append(text, from, at - from);
      out.append(repl);
      from = at + e.size();
      at = text.find(e, from);
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
  }
  return text;
}

// Matching is exact, so small and capital spellings are listed apart. A tag with attributes, such
// as <p class="x">, matches no entry and stays in the text.
const std::vector<std::string_view> kHtmlconv = {"<br />", "</SPAN>", "<p />", "<br>",  "<o:p>", "</p>",
                                                 "<p>",    "<p/>",    "<BR />", "<BR>", "<O:P>", "</P>",
                                                 "<P>",    "<P/>",    "</td>",  "</TD>"};
// The pair <B><I> is replaced as a whole, while its closing tags stay for later steps.
const std::vector<std::string_view> kHtmlconvc = {"<br />", "<B><I>", "</SPAN>", "<p />", "<br>", "<o:p>",
                                                  "</p>",   "<p>",    "<p/>",    "<BR />", "<BR>", "<O:P>",
                                                  "</P>",   "<P>",    "<P/>",    "</td>",  "</TD>"};
const std::vector<std::string_view> kHtmlbib2 = {"<br />", "<br>", "<o:p>", "</p>", "<p>",  "<p/>",  "<p />", "<BR />",
                                                 "<BR>",   "<O:P>", "</P>", "<P>",  "<P/>", "</td>", "</TD>"};
// Unlike the list above it lacks "<p />", so that spelling outlives both conversions that use this
// list.
const std::vector<std::string_view> kHtmlconv2 = {"<br />", "<br>", "<o:p>", "</p>", "<p>",  "<p/>",  "<BR />",
                                                  "<BR>",   "<O:P>", "</P>", "<P>",  "<P/>", "</td>", "</TD>"};

// Removes each opening up to the ">" of the first closing anywhere in the text when that closing
// lies after it; an opening with no closing after it is turned into "<X" so it is not found
// again. The names are found without regard to case ("</A>" closes an anchor too).
void remove_blocks(std::string& text, std::string_view open, std::string_view close) {
  for (;;) {
    std::size_t i = xbase::ifind(text, open);
    if (i == std::string::npos) return;
    std::size_t j = xbase::ifind(text, close);
    if (j != std::string::npos && j > i) {
      // In "x<a>y</a>z" the opening is at 1 and "/a>" at 6, so 8 characters go and "xz" is left.
      text.erase(i, j + close.size() - i);
    } else {
      // Without this change the loop would meet the same opening for ever. An opening passed in
      // needs at least two characters, or i + 1 could lie beyond the text.
      text[i] = '<';
      text[i + 1] = 'X';
    }
  }
}

// The output is emptied before the input is looked at, so a failed run never leaves an earlier
// result behind. Input and output must therefore be different files.
bool convert(platform::Ui& ui, const fs::path& input, const fs::path& output, std::string (*how)(std::string)) {
  std::error_code ec;
  fs::remove(output, ec);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  // On an error file_size returns the largest possible number, which would pass as above zero; the
  // test of ec catches that.
  bool readable = fs::is_regular_file(input, ec) && fs::file_size(input, ec) > 0 && !ec;
  std::string text = readable ? read_file(input) : std::string();
  if (text.empty()) {
    ui.transient("This file is empty!");
    return false;
  }
  std::string converted = how(page_to_cp1252(std::move(text)));
  out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
  out.close();
  // A failed open, write or close shows up here as false, without a message.
  return static_cast<bool>(out);
}

// The lead byte gives the length of a sequence, and each byte after it must have the top bits 10.
// A Windows-1252 "é" (0xE9) announces three bytes, so an ordinary letter after it gives false.
// Plain ASCII also gives false, since it needs no conversion.
bool is_utf8_beyond_ascii(std::string_view s) {
  bool beyond = false;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    if (n > 1) beyond = true;
    i += n;
  }
  return beyond;
}

}  // namespace

std::string read_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

bool declares_utf8(std::string_view bytes) {
  // The declaration sits in the page's head; looking at its start is enough.
  std::string_view head(bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
  std::size_t at = xbase::ifind(head, "charset");
  if (at == std::string::npos) return is_utf8_beyond_ascii(bytes);
  // Steps over the seven letters of "charset", then over the equals sign, blanks and quotes. For
  // charset="utf-8" v ends at the u, and the name must begin exactly there. A page that names
  // another charset is not judged by its bytes.
  std::size_t v = at + 7;
  while (v < head.size() && (head[v] == '=' || head[v] == ' ' || head[v] == '"' || head[v] == '\'')) ++v;
  return xbase::ifind(head.substr(v, 6), "utf-8") == 0 || xbase::ifind(head.substr(v, 5), "utf8") == 0;
}

bool undefined_in_cp1252(unsigned char c) {
  return c == 0 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

}  // namespace

std::string page_to_cp1252(std::string bytes) {
  // The conversion has to come before the loop: "Á" is C3 81 in UTF-8, and its second byte would
  // otherwise be replaced by a question mark.
  if (declares_utf8(bytes)) bytes = xbase::utf8_to_cp1252(bytes);
  for (char& c : bytes)
    if (undefined_in_cp1252(static_cast<unsigned char>(c))) c = '?';
  return bytes;
}

std::string read_page(const fs::path& file) { return page_to_cp1252(read_file(file)); }

std::string htmlconv_text(std::string text) { return replace_all(std::move(text), kHtmlconv, kBreak); }
std::string htmlconvc_text(std::string text) { return replace_all(std::move(text), kHtmlconvc, kBreak); }
std::string htmlbib2_text(std::string text) { return replace_all(std::move(text), kHtmlbib2, kBreak); }
std::string htmlconv2_text(std::string text) { return replace_all(std::move(text), kHtmlconv2, "\r\n\r\n"); }
std::string htmlconv3_text(std::string text) {
  remove_blocks(text, "<a", "/a>");
  remove_blocks(text, "<ul", "/ul>");
  return replace_all(std::move(text), kHtmlconv2, kBreak);
}

bool htmlconv(platform::Ui& ui, const fs::path& in, const fs::path& out) { return convert(ui, in, out, htmlconv_text); }
bool htmlconvc(platform::Ui& ui, const fs::path& in, const fs::path& out) { return convert(ui, in, out, htmlconvc_text); }
bool htmlbib2(platform::Ui& ui, const fs::path& in, const fs::path& out) { return convert(ui, in, out, htmlbib2_text); }
bool htmlconv2(platform::Ui& ui, const fs::path& in, const fs::path& out) { return convert(ui, in, out, htmlconv2_text); }
bool htmlconv3(platform::Ui& ui, const fs::path& in, const fs::path& out) { return convert(ui, in, out, htmlconv3_text); }

}  // namespace tessarine::import
