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
//
// One pass over the text: what lies before the first opening holds no opening and no closing,
// so it is final once the opening's block is cut out, and both searches go on from the end of
// that block. Only a cut can make a new opening or closing, where the text before it meets the
// text after it; that seam is looked at after every cut. Once the first closing stands before
// the first opening (or there is none), no block is cut any more and every opening left is
// turned.
void remove_blocks(std::string& text, std::string_view open, std::string_view close) {
  if (xbase::ifind(text, open) == std::string::npos) return;
  const std::size_t n = text.size();
  std::string out;  // the final text so far
  out.reserve(n);
  std::size_t q = 0;  // the rest of the text, text[q..], as it stands
  // Where a pattern lies across the seam of out and text[q..]: its start counted back from the
  // end of out (1 to size - 1), or 0 when none does.
  auto across = [&](std::string_view pattern) -> std::size_t {
    const std::size_t k = pattern.size() - 1;
    const std::size_t back = std::min(k, out.size());
    std::string seam = out.substr(out.size() - back);
    seam.append(text, q, std::min(k, n - q));
    std::size_t at = xbase::ifind(seam, pattern);
    return at != std::string::npos && at < back ? back - at : 0;
  };
  std::size_t next_open = xbase::ifind(text, open, q), next_close = xbase::ifind(text, close, q);
  for (;;) {
    if (next_open != std::string::npos && next_open < q) next_open = xbase::ifind(text, open, q);
    if (next_close != std::string::npos && next_close < q) next_close = xbase::ifind(text, close, q);
    const std::size_t seam_open = across(open), seam_close = across(close);
    const bool any_open = seam_open != 0 || next_open != std::string::npos;
    if (!any_open) break;
    // A closing across the seam stands before every opening after it; one of text[q..] only
    // counts when it lies after the first opening there.
    const bool cut = seam_close == 0 && next_close != std::string::npos &&
                     (seam_open != 0 || next_close > next_open);
    if (!cut) {
      out.append(text, q, std::string::npos);
      q = n;
      for (std::size_t i = xbase::ifind(out, open); i != std::string::npos; i = xbase::ifind(out, open, i + 2)) out[i + 1] = 'X';
      text = std::move(out);
      return;
    }
    if (seam_open != 0)
      out.resize(out.size() - seam_open);
    else
      out.append(text, q, next_open - q);
    q = next_close + close.size();
  }
  out.append(text, q, std::string::npos);
  text = std::move(out);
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

// Bytes that stand for no letter: the code page's holes and the control bytes other than tab
// and line ends (which a page declared UTF-8 may carry as well as any other).
bool undefined_in_cp1252(unsigned char c) {
  if (c < 0x20) return c != '\t' && c != '\r' && c != '\n';
  return c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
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
