#include "import/tag_cleaners.h"

#include "xbase/text.h"

namespace tessarine::import {

namespace {

constexpr int kCap = 100;
constexpr int kTagCap = 10000;

std::size_t find_in(const std::string& text, std::string_view pattern, bool any_case, std::size_t from) {
  return any_case ? xbase::ifind(text, pattern, from) : text.find(pattern, from);
}

// One step that starts a count of its own.
void step(std::string& text, std::string_view pattern, std::string_view repl, bool any_case = false) {
  int count = 0;
  capped_replace(text, pattern, repl, any_case, count, kCap);
}

// A footnote written as a superscript goes with its number, and the seam it leaves is closed so
// that the words on both sides keep one blank between them.
void remove_footnotes(std::string& text, int& count, int cap) {
  while (count < cap) {
    std::size_t i = text.find("<SUP>");
    if (i == std::string::npos) return;
    std::size_t j = text.find("</SUP>", i);
    if (j == std::string::npos) return;
    text.erase(i, j + 6 - i);
    ++count;
    auto close_pair = [&text](long at) {
      if (at < 0) return;
      auto p = static_cast<std::size_t>(at);
      if (p + 1 < text.size() && text[p] == ' ' && text[p + 1] == ' ') text.erase(p, 1);
    };
    long at = static_cast<long>(i);
    close_pair(at - 1);
    close_pair(at);
    close_pair(at - 2);
    close_pair(at + 1);
  }
}

// The three cleaners share their frame; these are the places where they differ.
enum class Variant { Notag, Bible, Ccc };

std::string clean(std::string_view input, Variant v) {
  std::string text(input);
  if (v == Variant::Bible) {
    // Pages without the marks are kept whole rather than cut to nothing.
    std::size_t verse1 = text.find("<B><I>1</I></B>&nbsp;");
    if (verse1 != std::string::npos) text.erase(0, verse1);
    std::size_t notes = text.find("FOOTNOTES");
    if (notes != std::string::npos) text.erase(notes);
  }
  text = xbase::trim(text);
  step(text, "\t", " ");
  step(text, "\x97", "-");
  step(text, "\x93", "'");
  int group = 0;
  switch (v) {
    case Variant::Notag:
      step(text, "\x94", "'");
      step(text, "<SUP>", "~");
      step(text, "</SUP>", "~");
      step(text, "&MDASH;", "-", true);
      step(text, "&LAQUO;", "'", true);
      step(text, "&RAQUO;", "'", true);
      break;
    case Variant::Bible:
      capped_replace(text, "\x94", "'", false, group, kCap);
      capped_replace(text, "&MDASH;", "-", true, group, kCap);
      remove_footnotes(text, group, kCap);
      break;
    case Variant::Ccc:
      step(text, "\x94", "'");
      remove_footnotes(text, group, kCap);
      capped_replace(text, "&MDASH;", "-", true, group, kCap);
      break;
  }
  step(text, "&#8658;", "Ref. ");

  const char* quote = v == Variant::Notag ? "'" : "\"";
  group = 0;
  capped_replace(text, "&SECT;", "Sect. ", true, group, kCap);
  if (v == Variant::Notag) capped_replace(text, "&#147;", " ", false, group, kCap);
  capped_replace(text, "&QUOT;", quote, true, group, kCap);
  capped_replace(text, "&#151;", "-", false, group, kCap);
  capped_replace(text, "&#146;", "'", false, group, kCap);
  // The ampersand entity stands for one character: the character after it is text and stays
  // ("AT&amp;T" is "AT&T", "&amp; " is "& ").
  capped_replace(text, "&amp;", "&", false, group, kCap);
  capped_replace(text, "&#8212;", " ", false, group, kCap);

  step(text, "&NBSP;", " ", true);
  step(text, "<br>", " ");
  step(text, "<BR>", " ");
  tag_strip(text, kTagCap);
  if (v == Variant::Bible) {
    int squeeze = 0;
    capped_replace(text, "  ", " ", false, squeeze, kTagCap);
  }
  return text;
}

}  // namespace

void capped_replace(std::string& text, std::string_view pattern, std::string_view repl, bool any_case, int& count,
                    int cap) {
  if (pattern.empty()) return;
  std::size_t from = 0;
  while (count < cap) {
    std::size_t at = find_in(text, pattern, any_case, from);
    if (at == std::string::npos) return;
    text.replace(at, pattern.size(), repl);
    ++count;
    // Nothing before `at` matched, so the next leftmost occurrence can begin no earlier than
    // where a match could still reach into the replaced text.
    from = at >= pattern.size() - 1 ? at - (pattern.size() - 1) : 0;
  }
}

void tag_strip(std::string& text, int cap) {
  // After a tag is removed no ">" stands before the next "<" that was not already behind the
  // removed one, so the scan can go on from where it is instead of from the start.
  std::string out;
  out.reserve(text.size());
  std::size_t cur = 0;
  int count = 0;
  while (count < cap) {
    std::size_t lt = text.find('<', cur);
    std::size_t gt = text.find('>', cur);
    if (lt == std::string::npos || gt == std::string::npos || gt < lt) break;
    out.append(text, cur, lt - cur);
    cur = gt + 1;
    ++count;
  }
  if (count == 0) return;
  out.append(text, cur, std::string::npos);
  text = std::move(out);
}

std::string notag(std::string_view text) { return clean(text, Variant::Notag); }
std::string nobibletag(std::string_view text) { return clean(text, Variant::Bible); }
std::string cccnotag(std::string_view text) { return clean(text, Variant::Ccc); }

}  // namespace tessarine::import
