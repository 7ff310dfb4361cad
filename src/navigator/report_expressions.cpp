#include "navigator/report_expressions.h"

#include <fstream>
#include <sstream>

#include "import/tag_cleaners.h"
#include "navigator/report_dispatch.h"
#include "navigator/report_queries.h"
#include "platform/scratch.h"
#include "platform/sites.h"
#include "xbase/text.h"

namespace tessarine::navigator {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr const char* kCrlf = "\r\n";

// The sentence around position p: after the last "." before p, up to and including the first
// "." from there; only when no "." follows does a "?" end it, and without either it runs on.
std::string_view sentence_at(std::string_view t, std::size_t p) {
  std::size_t begin = 0;
  // At p 0 there is nothing before the word, and p - 1 would wrap round to the largest position.
  // In "A b. C d. E" with p at "C" (5) the period at 3 gives begin 4 and the one at 8 ends the
  // cut: " C d.", with its leading blank for the caller to trim.
  if (p > 0) {
    std::size_t dot = t.rfind('.', p - 1);
    if (dot != npos) begin = dot + 1;
  }
  std::size_t end = t.find('.', begin);
  if (end == npos) end = t.find('?', begin);
  if (end == npos) return t.substr(begin);
  return t.substr(begin, end - begin + 1);
}

// Used when no first search word is given: the text up to its first period, else to its first
// question mark, else 50 characters. The dots add up with the caller's: "He came. Then" gives "He
// came... " here, and subc trims that and adds two more dots.
std::string default_excerpt(std::string_view t) {
  std::size_t end = t.find('.');
  if (end == npos) end = t.find('?');
  std::string_view cut = end == npos ? t.substr(0, 50) : t.substr(0, end + 1);
  return xbase::trim(cut) + ".. ";
}

// Steps 1 to 7 of the excerpt, before the closing "..".
std::string excerpt(std::string_view t, std::string_view w1, std::string_view w2) {
  if (xbase::trim_view(w1).empty()) return default_excerpt(t);
  const std::size_t p1 = xbase::fold_find(t, w1);
  if (!w2.empty()) {
    const std::size_t p2 = xbase::fold_find(t, w2);
    if (p1 != npos && p2 != npos) {
      std::string_view s1 = sentence_at(t, p1), s2 = sentence_at(t, p2);
      if (xbase::search_equal(s1, s2)) return std::string(s1);
      return p2 < p1 ? std::string(s2) + "..." + std::string(s1) : std::string(s1) + "..." + std::string(s2);
    }
  }
  return std::string(sentence_at(t, p1 == npos ? 0 : p1));
}

// The stand-by cleaner for a WebTools function that is not set. A ">" outside a tag is kept, so
// "a<b>c > d" becomes "ac > d"; a "<" that is not closed drops the rest of the page.
std::string strip_tags(std::string_view page) {
  std::string out;
  out.reserve(page.size());
  bool in_tag = false;
  for (char c : page) {
    if (c == '<') in_tag = true;
    else if (c == '>' && in_tag) in_tag = false;
    else if (!in_tag) out += c;
  }
  return out;
}

// A file that cannot be opened reads as empty, which webc treats like an empty page. Binary mode
// keeps the CR LF pairs that norets looks for.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool begins_with(std::string_view s, std::string_view prefix) {
  // An empty prefix matches nothing; otherwise a site without a configured prefix would claim
  // every link.
  return !prefix.empty() && s.size() >= prefix.size() && xbase::iequal(s.substr(0, prefix.size()), prefix);
}

// The end of a cut that began at `start`: past the end key and one character, else before the
// next paragraph number, else 400 characters on.
std::string cut_to_end(std::string_view page, std::size_t start, std::string_view end_key, long long n) {
  std::size_t e = end_key.empty() ? npos : page.find(end_key, start);
  // substr stops at the page's end, so the extra character is harmless there. With start 100 and a
  // 20-character key found at 180, the cut is 101 characters long.
  if (e != npos) return std::string(page.substr(start, e + end_key.size() + 1 - start));
  // For paragraph 12 this looks for "13 " and stops before it, so the next number is not printed.
  std::size_t next = page.find(std::to_string(n + 1) + " ", start);
  if (next != npos) return std::string(page.substr(start, next - start));
  return std::string(page.substr(start, 400));
}

}  // namespace

std::string subc(std::string_view ptext, std::string_view psearch1, std::string_view psearch2) {
  // The trim removes the blank that sentence_at leaves after the previous period.
  return xbase::trim(excerpt(ptext, psearch1, psearch2)) + "..";
}

std::string norets(std::string_view ztext) {
  std::string t(ztext);
  // The search starts again from the front after each replacement, so four line ends in a row
  // shrink to three, two and then one. The text gets two characters shorter each time, so the loop
  // ends.
  for (std::size_t p; (p = t.find("\r\n\r\n")) != std::string::npos;) t.replace(p, 4, kCrlf);
  return t;
}

void precurs(const std::filesystem::path& txt, const std::filesystem::path& htm) {
  std::error_code ec;
  std::filesystem::remove(htm, ec);
  // Opened before the input is checked: when txt is missing, htm is left empty and webc cannot
  // read an earlier page from it. The stream closes on return, before webc opens the file.
  std::ofstream out(htm, std::ios::binary | std::ios::trunc);
  std::ifstream in(txt, std::ios::binary);
  if (!in) return;
  std::string pending, raw;
  // Joins trimmed lines with one blank. Blank lines add nothing, so they do not double it.
  auto add = [&pending](std::string_view line) {
    std::string t = xbase::trim(line);
    if (!pending.empty() && !t.empty()) pending += ' ';
    pending += t;
  };
  // A "<p>" writes out what was pending, even if empty, and starts afresh; "</p>" closes and
  // writes. "<p>12 Text" and "goes on</p>" become one line. A line with both tags takes the first
  // branch and waits for the next tag or the end of the file.
  auto take = [&](std::string_view line) {
    if (line.find("<p>") != npos) {
      out << pending << kCrlf;
      pending = xbase::trim(line);
    } else if (line.find("</p>") != npos) {
      add(line);
      out << pending << kCrlf;
      pending.clear();
    } else {
      add(line);
    }
  };
  while (std::getline(in, raw)) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Lines are read 254 characters at a time; a longer line arrives in pieces.
    std::string_view line(raw);
    // The test comes last so that an empty line still passes through take once. A line of 600
    // characters arrives as 254, 254 and 92.
    do {
      take(line.substr(0, 254));
      line = line.size() > 254 ? line.substr(254) : std::string_view();
    } while (!line.empty());
  }
  // The page's last paragraph stays pending when no "<p>" follows it; it is written too, or the
  // cut for that paragraph would find nothing and print the whole page instead.
  if (!pending.empty()) out << pending << kCrlf;
}

std::string webroot(common::Env& env, std::string_view ccurl) {
  const std::string site = env.site_prefix("publisher");
  const std::string domain = platform::prefix_host(site);
  // The publisher's own marker is a dot and its domain label; a publisher given by number is
  // known by its whole host, as its last part would be found in any other address by number.
  const std::string markers[] = {".COM", ".NET", ".EDU", ".ORG", platform::domain_suffix(domain)};
  std::size_t p = npos;
  for (const auto& m : markers) {
    if (m.size() < 2) continue;
    p = xbase::ifind(ccurl, m);
    if (p != npos) break;
  }
  const std::size_t scheme = ccurl.find("://");
  const std::string host = platform::prefix_host(ccurl);
  std::string root;
  if (p != npos && !domain.empty() && xbase::ifind(ccurl, domain) != npos) {
    root = site;
  } else if (scheme != npos && platform::host_by_number(host)) {
    // Another address by number is named by its own scheme and host, as the publisher's is.
    root = std::string(ccurl.substr(0, scheme + 3 + host.size()));
  } else if (p != npos) {
    root = std::string(ccurl.substr(0, p + 4));
  } else {
    root = std::string(ccurl.substr(0, 20));
  }
  return std::string(kCrlf) + "[" + root + "]";
}

std::string getref2(xbase::Session& s, long long ptupar1) {
  xbase::Session::SelectGuard keep(s);
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  if (!linkpar.locate([ptupar1](const xbase::WorkArea& a) { return a.id("linkparid") == ptupar1; })) return " ";
  // Copied now, because the second locate below moves linkpar to another row.
  const std::string book = linkpar.str("book");
  const long long chapter = linkpar.id("chapter"), verse = linkpar.id("verse");
  const long long translation = linkpar.id("writingid");
  // The references page shows the related verses in the paragraph's own translation: offer it
  // only when that translation holds one of them (most translations hold a few chapters).
  struct Target {
    std::string book;
    long long chapter, verse;
  };
  std::vector<Target> targets;
  xbase::WorkArea& crossref = open_area(s, "crossref");
  // The related verses are gathered first, so one further pass over linkpar can test its rows
  // against the whole list.
  for (crossref.go_top(); !crossref.eof(); crossref.skip())
    if (xbase::query_equal(crossref.str("book"), book) && crossref.id("chapter") == chapter &&
        crossref.id("verse") == verse)
      targets.push_back({crossref.str("book2"), crossref.id("chapter2"), crossref.id("verse2")});
  if (targets.empty()) return " ";
  const bool shown = linkpar.locate([&](const xbase::WorkArea& a) {
    if (a.id("writingid") != translation) return false;
    for (const Target& t : targets)
      if (a.id("chapter") == t.chapter && a.id("verse") == t.verse && xbase::query_equal(a.str("book"), t.book))
        return true;
    return false;
  });
  return shown ? "Bible References" : " ";
}

std::string interlinear_language(xbase::Session& s, long long linkparid) {
  xbase::Session::SelectGuard keep(s);
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  if (!linkpar.has_field("bookseq") || !linkpar.has_field("chapter") ||
      !linkpar.locate([linkparid](const xbase::WorkArea& a) { return a.id("linkparid") == linkparid; }))
    return "Greek";
  const double bookseq = linkpar.num("bookseq");
  return linkpar.id("chapter") > 0 && bookseq >= 1 && bookseq < 48 ? "Hebrew" : "Greek";
}

// One object for the whole process: what a test sets here stays set for later callers, the
// remembered address included.
WebTools& web_tools() {
  // The import's own cleaners by default: a report shows a web page cleaned as an import would.
  static WebTools tools{nullptr, import::notag, import::cccnotag, import::nobibletag, {}, {}};
  return tools;
}

std::string webc(common::Env& env, bool download, std::string_view link1, std::string_view ptext,
                 std::string_view psearch1, std::string_view psearch2) {
  // Built first because several later exits return it.
  const std::string offline = "WEB: " + xbase::trim(excerpt(ptext, psearch1, psearch2)) + "..";
  const std::string link = xbase::trim(link1);
  // Without an address of its own the row has no page: the scratch files would still hold the
  // page of some other paragraph.
  if (!download || !(begins_with(link, "http://") || begins_with(link, "https://"))) return offline;
  // For these links the stored paragraph is printed whole and nothing is fetched.
  if (begins_with(link, env.site_prefix("broadcaster"))) return std::string(ptext);

  WebTools& tools = web_tools();
  const std::string publisher = env.site_prefix("publisher");
  // The added slash keeps out a longer host that merely begins with the publisher's.
  const bool from_publisher = begins_with(link, publisher + "/");
  const std::filesystem::path htm = platform::scratch_file("c:\\temp.htm");
  // The publisher's pages land in a file of their own, since precurs reads that one while it
  // writes htm; other pages go straight to htm.
  const std::filesystem::path target = from_publisher ? platform::scratch_file("c:\\temp.txt") : htm;
  if (tools.last_address != link || tools.last_target != target) {
    platform::Downloader& d = tools.downloader ? *tools.downloader : platform::system_downloader();
    platform::DownloadResult r = d.download(link, target);
    // A failed fetch clears the address, so the next row tries again. The target is removed below
    // so that the page of an earlier address is not read in its place.
    tools.last_address = r.ok() ? link : std::string();
    tools.last_target = target;
    if (!r.ok()) {
      std::error_code ec;
      std::filesystem::remove(target, ec);
    }
  }
  // Runs for reused downloads too, and rebuilds htm from the same txt.
  if (from_publisher) precurs(target, htm);
  std::string page = read_file(htm);
  if (page.empty()) env.ui.transient("This file is empty!");

  const std::string catechism = env.site_prefix("catechism");
  std::string biblestudy = env.site_prefix("biblestudy");
  // The Bible study site is known by its host up to the top-level domain.
  if (std::size_t dot = biblestudy.rfind('.'); dot != std::string::npos && dot > biblestudy.find("://") + 3)
    biblestudy = biblestudy.substr(0, dot);
  const bool is_ccc = begins_with(link, catechism), is_bible = begins_with(link, biblestudy);
  auto clean = [](const std::function<std::string(std::string_view)>& f, std::string_view t) {
    return f ? f(t) : strip_tags(t);
  };
  page = is_ccc ? clean(tools.cccnotag, page) : is_bible ? clean(tools.nobibletag, page) : clean(tools.notag, page);

  const std::string_view text(ptext);
  // For "12 The sun rises early" the start key is "12 The sun rises ear" and n is 12. A text of 20
  // characters or fewer serves whole as both keys.
  std::string start_key(text.substr(0, 20));
  const std::string end_key(text.size() > 20 ? text.substr(text.size() - 20) : text);
  const long long n = key_number(start_key);

  if (is_ccc) {
    std::size_t start = page.find(start_key);
    if (start == npos) return offline;
    // Without a number there is no next paragraph to stop at, so the last 10 characters must mark
    // the end; if they are missing, the row reads offline.
    if (n == 0) {
      std::string last10(text.size() > 10 ? text.substr(text.size() - 10) : text);
      std::size_t e = page.find(last10, start);
      if (e == npos) return offline;
      return norets(page.substr(start, e + last10.size() + 1 - start));
    }
    std::size_t next = page.find(std::to_string(n + 1) + " ", start);
    return norets(next != npos ? page.substr(start, next - start) : page.substr(start, 400));
  }
  if (is_bible) {
    std::size_t start = page.find(start_key);
    // When the page words the opening differently, the paragraph number and a blank are tried
    // instead.
    if (start == npos) start = page.find(std::to_string(n) + " ");
    if (start == npos) return offline;
    return cut_to_end(page, start, end_key, n);
  }
  std::string lead;
  if (begins_with(link, publisher + "/archive/ENG0839/") && n > 0) {
    // The page writes the number differently: it is looked for without it and put back.
    const std::string num = std::to_string(n);
    std::size_t at = start_key.find(num);
    // Cuts past the number and one character: "12 The sun rises ear" gives 0 + 2 + 1 = 3 and
    // leaves "The sun rises ear". A key with nothing left after the cut finds no start, and the
    // whole page is returned.
    std::size_t cut = (at == std::string::npos ? 0 : at) + num.size() + 1;
    start_key = cut < start_key.size() ? start_key.substr(cut) : std::string();
    lead = num + " ";
  }
  std::size_t start = start_key.empty() ? npos : page.find(start_key);
  // With lead set the page is known not to carry the number in this form, so it is not sought.
  if (start == npos && lead.empty()) start = page.find(std::to_string(n) + " ");
  // Unlike the two branches above, this one gives the whole cleaned page when the paragraph is not
  // found.
  if (start == npos) return page;
  return lead + cut_to_end(page, start, end_key, n);
}

namespace {

std::string char_ref(unsigned code) { return "&#" + std::to_string(code) + ";"; }

void escape_into(std::string& out, char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
  }
}

// The small letter of a Beta code letter; 0 for none.
unsigned greek_letter(char c) {
  switch (xbase::upper_char(c)) {
    case 'A': return 0x3B1;
    case 'B': return 0x3B2;
    case 'G': return 0x3B3;
    case 'D': return 0x3B4;
    case 'E': return 0x3B5;
    case 'Z': return 0x3B6;
    case 'H': return 0x3B7;
    case 'Q': return 0x3B8;
    case 'I': return 0x3B9;
    case 'K': return 0x3BA;
    case 'L': return 0x3BB;
    case 'M': return 0x3BC;
    case 'N': return 0x3BD;
    case 'C': return 0x3BE;
    case 'O': return 0x3BF;
    case 'P': return 0x3C0;
    case 'R': return 0x3C1;
    case 'S': return 0x3C3;
    case 'T': return 0x3C4;
    case 'U': return 0x3C5;
    case 'F': return 0x3C6;
    case 'X': return 0x3C7;
    case 'Y': return 0x3C8;
    case 'W': return 0x3C9;
    case 'V': return 0x3DD;  // digamma
    default: return 0;
  }
}

// The combining mark of a Beta code diacritic; 0 for none.
unsigned greek_mark(char c) {
  switch (c) {
    case ')': return 0x313;   // smooth breathing
    case '(': return 0x314;   // rough breathing
    case '/': return 0x301;   // acute
    case '\\': return 0x300;  // grave
    case '=': return 0x342;   // circumflex
    case '+': return 0x308;   // diaeresis
    case '|': return 0x345;   // iota subscript
    default: return 0;
  }
}

}  // namespace

std::string beta_to_greek(std::string_view beta) {
  std::string out;
  for (std::size_t i = 0; i < beta.size();) {
    const char c = beta[i];
    if (c == '*') {
      // A capital: its breathing and accent stand between the star and the letter.
      std::size_t j = i + 1;
      std::string marks;
      while (j < beta.size() && greek_mark(beta[j])) marks += char_ref(greek_mark(beta[j++]));
      if (j < beta.size() && greek_letter(beta[j])) {
        const unsigned small = greek_letter(beta[j]);
        out += char_ref(small == 0x3DD ? 0x3DC : small - 0x20) + marks;
        i = j + 1;
      } else {
        out += '*';
        ++i;
      }
      continue;
    }
    if (unsigned letter = greek_letter(c)) {
      std::size_t next = i + 1;
      if (letter == 0x3C3) {
        // S1 the middle form, S2 the final one, S3 the lunate; a plain S is final where no letter
        // follows it (marks may stand between).
        if (next < beta.size() && beta[next] >= '1' && beta[next] <= '3') {
          letter = beta[next] == '1' ? 0x3C3 : beta[next] == '2' ? 0x3C2 : 0x3F2;
          ++next;
        } else {
          std::size_t k = next;
          while (k < beta.size() && greek_mark(beta[k])) ++k;
          if (k >= beta.size() || !greek_letter(beta[k])) letter = 0x3C2;
        }
      }
      out += char_ref(letter);
      i = next;
      continue;
    }
    if (unsigned mark = greek_mark(c)) {
      out += char_ref(mark);
      ++i;
      continue;
    }
    escape_into(out, c);
    ++i;
  }
  return out;
}

std::string html_keeping_refs(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 2 < text.size() && text[i + 1] == '#') {
      std::size_t j = i + 2;
      while (j < text.size() && j - i < 10 && text[j] >= '0' && text[j] <= '9') ++j;
      if (j > i + 2 && j < text.size() && text[j] == ';') {
        out.append(text.substr(i, j + 1 - i));
        i = j;
        continue;
      }
    }
    escape_into(out, text[i]);
  }
  return out;
}

void register_report_functions(platform::PageEngine& engine, common::Env& env) {
  using Values = platform::PageEngine::Values;
  using xbase::Value;
  auto text = [](const Values& a, std::size_t i) { return i < a.size() && !a[i].is_null() ? a[i].text() : std::string(); };
  engine.register_function("subc", [text](const Values& a) { return Values{Value(subc(text(a, 0), text(a, 1), text(a, 2)))}; });
  engine.register_function("norets", [text](const Values& a) { return Values{Value(norets(text(a, 0)))}; });
  engine.register_function("webroot", [&env, text](const Values& a) { return Values{Value(webroot(env, text(a, 0)))}; });
  engine.register_function("getref2", [&env](const Values& a) {
    return Values{Value(getref2(env.session, a.empty() ? 0 : a[0].integer()))};
  });
  engine.register_function("webc", [&env, text](const Values& a) {
    // The row's own download and link1; a cursor without them (a placeholder row) reads offline.
    bool download = false;
    std::string link1;
    if (xbase::WorkArea* cur = env.session.find(env.session.selected()); cur && !cur->eof()) {
      if (cur->has_field("download")) download = cur->logical("download");
      if (cur->has_field("link1")) link1 = cur->str("link1");
    }
    return Values{Value(webc(env, download, link1, text(a, 0), text(a, 1), text(a, 2)))};
  });
  engine.register_function("interlinear", [&env](const Values& a) {
    return Values{Value(interlinear_language(env.session, a.empty() ? 0 : a[0].integer()))};
  });
  engine.register_function("greekletters", [text](const Values& a) { return Values{Value(beta_to_greek(xbase::trim(text(a, 0))))}; });
  engine.register_function("htmlrefs", [text](const Values& a) { return Values{Value(html_keeping_refs(xbase::trim(text(a, 0))))}; });
  engine.register_function("rlink", [text](const Values& a) {
    long long code = a.empty() ? 0 : a[0].integer();
    std::string key = a.size() > 1 && a[1].is_number() ? platform::number_text(a[1].number()) : xbase::trim(text(a, 1));
    return Values{Value(report_link(code, key))};
  });
}

}  // namespace tessarine::navigator
