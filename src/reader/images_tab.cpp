// The Art and Images tab's lists, caption search and picture pages.
#include "reader/images_tab.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/library_ids.h"
#include "platform/page_engine.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "reader/search_filter.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {


// Two fields of the same kind (a subject and a subject, a kind and a kind) are the same text as
// a whole: "Mary" is not "Mary Magdalene", and a blank subject is no wildcard.
bool same_text(std::string_view a, std::string_view b) { return xbase::trim_view(a) == xbase::trim_view(b); }

// Gives only the address; buildimagesearch puts it inside the anchor tags together with its own
// caption or thumbnail.
std::string lnkx(const char* kind, double id) {
  return std::string("lnkx://") + kind + "/" + platform::url_encode(platform::number_text(id));
}

// script_page may yield no page, and then the browser stays where it is.
void navigate_to(MainWindow& w, const std::optional<std::string>& page) {
  if (page) w.navigate(*page);
}

}  // namespace

// Scans linkpar by record number, without moving its pointer, and returns the linkparid of the
// first visible match. 0 stands for no such verse and for a table lacking one of the fields;
// buildimagesearch takes 0 to mean no link.
long long verse_paragraph(xbase::Session& session, long long writingid, const std::string& book, long long chapter,
                          long long verse) {
  xbase::WorkArea& linkpar = open_area(session, "linkpar");
  const xbase::Table& t = linkpar.table();
  const int fw = t.field_index("writingid"), fb = t.field_index("book"), fc = t.field_index("chapter"),
            fv = t.field_index("verse"), fid = t.field_index("linkparid");
  if (fw < 0 || fb < 0 || fc < 0 || fv < 0 || fid < 0) return 0;
  for (std::size_t r = 1; r <= t.record_count(); ++r) {
    if (!linkpar.visible(r)) continue;
    // The numbers are compared first, so the book's text is read and trimmed only for rows whose
    // writing, chapter and verse already agree.
    if (t.get(r, fw).integer() != writingid) continue;
    if (t.get(r, fc).integer() != chapter || t.get(r, fv).integer() != verse)
      continue;
    // Trimming lets a book stored with padding blanks match the caller's trimmed name.
    if (same_text(t.get(r, fb).text(), book)) return t.get(r, fid).integer();
  }
  return 0;
}

// --- events

void ImagesTab::click(MainWindow& window) {
  // Starts at the first kind of picture. Without the table of kinds nothing is moved, and
  // getimagesubjects goes on with a blank kind.
  if (xbase::WorkArea* types = open_if_there(window.session(), "lstImageType")) types->go_top();
  getimagesubjects(window);
}

// A chosen kind sets off the whole chain: getimagesubjects refills the subjects, stands on the
// first one and calls showimagelistform for its pictures. A row number outside the table keeps the
// current kind, but the chain still runs.
void ImagesTab::rectype_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* types = window.session().find(lstImageRecType.alias);
      types && recno >= 1 && recno <= types->reccount())
    types->go(recno);
  getimagesubjects(window);
}

// Only the pictures are queried again; the subject list keeps its rows, so the user's choice in it
// stays valid.
void ImagesTab::subject_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* list = window.session().find("lstimagesubject"); list && recno >= 1 && recno <= list->reccount())
    list->go(recno);
  showimagelistform(window);
}

void ImagesTab::search_go_click(MainWindow& window) {
  auto& s = window.session();
  platform::Variables& vars = window.vars();
  // Emptied before the words are checked, so a search stopped for want of a word does not leave
  // the previous results in the variable.
  vars.set("pcHistoryList", Value(std::string()));
  const SearchWords words = search_words(txtWordtoSearch.text, txtWordtoSearch2.text);
  publish(vars, words, "");
  if (words.msearch1.empty()) {
    window.env().ui.message(kNoWord);
    return;
  }

  const auto started = window.env().clock->now_millis();
  xbase::WorkArea& images = open_area(s, "images");
  // Each result row carries the first search word in front of the picture's own fields. The column
  // is as wide as the word, 4 for "Mary", so nothing is cut off; wsearch2 is a single blank.
  std::vector<xbase::Column> columns{
      xbase::computed("wsearch1", {"wsearch1", xbase::FieldType::Character, static_cast<int>(std::max<std::size_t>(words.msearch1.size(), 1))},
                      [w = words.msearch1](const Row&) { return Value(w); }),
      xbase::computed("wsearch2", {"wsearch2", xbase::FieldType::Character, 1}, [](const Row&) { return Value(" "); })};
  // All fields of images are carried over under their own names, because buildimagesearch reads
  // the subject, caption, section and verse from the result table.
  for (const xbase::FieldDef& f : images.table().fields()) columns.push_back(xbase::Column(f.name));
  {
    xbase::Session::SelectGuard keep(s);
    // showimagelistform fills a table of the same name, so whichever ran last is closed before the
    // new one is made. A search therefore replaces the pictures of the chosen subject.
    xbase::close_if_open(s, "lstImages");
    Query::from(images)
        .where([&](const Row& r) {
          const std::string caption = r.str("bcaption");
          return xbase::fold_contains(caption, words.msearch1) &&
                 (words.msearch3.empty() || xbase::fold_contains(caption, words.msearch3));
        })
        .select(columns)
        .into_table(s, "lstImages");
  }
  xbase::WorkArea& results = s.area("lstImages");
  // As the seconds are rounded after adding one, a search of 2600 ms is reported as 4 seconds.
  const double seconds = static_cast<double>(window.env().clock->now_millis() - started) / 1000.0;
  window.env().ui.transient(std::to_string(results.reccount()) + " matches found in " +
                            std::to_string(std::llround(seconds + 1.0)) + " seconds");

  results.go_top();
  // Read while the table stands on its first row, since buildimagesearch leaves it at the end.
  // Without a match the page title is the prefix alone.
  const std::string subject = results.eof() ? std::string() : results.text("subject");
  // This goes into the window's variables, not the page's own, so clearing page_vars on the next
  // line does not lose it.
  vars.set("pcHistoryList", Value(buildimagesearch(window)));
  window.page_vars().clear();
  navigate_to(window, window.script_page("imagesearch.pgt", kTitlePrefix + subject));
}

// --- lists and pages

void ImagesTab::getimagesubjects(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* types = open_if_there(s, "lstImageType");
  // With no table of kinds, or none current, the kind is blank, and same_text then matches only
  // pictures whose own rectype is blank.
  const std::string kind = types && !types->eof() ? types->str("rectype") : std::string();

  // The list shows its stand-by while its own table is rebuilt.
  if (open_if_there(s, "lstImageSubject2"))
    lstImageSubject.point("lstimagesubject2", "subject");
  else
    lstImageSubject.point_nothing();
  xbase::WorkArea& images = open_area(s, "images");
  {
    xbase::Session::SelectGuard keep(s);
    xbase::close_if_open(s, "lstImageSubject");
    // Several pictures of one subject and kind leave a single row, so each subject appears once in
    // the list.
    Query::from(images)
        .where([&](const Row& r) { return same_text(r.str("rectype"), kind); })
        .select({"subject", "rectype"})
        .distinct()
        .order_by({"rectype", "subject"})
        .into_table(s, "lstImageSubject");
  }
  lstImageSubject.point("lstimagesubject", "subject");
  // Needed before the call below: showimagelistform takes its subject from the current row.
  s.area("lstImageSubject").go_top();
  showimagelistform(window);
}

void ImagesTab::showimagelistform(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* list = s.find("lstImageSubject");
  // With no current row the subject is blank, which selects the pictures without a subject rather
  // than all pictures.
  const std::string lcSubject = list && !list->eof() ? list->str("subject") : std::string();

  xbase::WorkArea& images = open_area(s, "images");
  {
    xbase::Session::SelectGuard keep(s);
    xbase::close_if_open(s, "lstImages");
    // The rows that pass share one subject, so in practice the year decides the order, latest
    // first.
    Query::from(images)
        .where([&](const Row& r) { return same_text(r.str("subject"), lcSubject); })
        .order_by({xbase::descending("subject"), xbase::descending("year")})
        .into_table(s, "lstImages");
  }
  s.area("lstImages").go_top();

  platform::Variables& vars = window.page_vars();
  vars.clear();
  // The page receives the subject as stored, with its padding, while the title uses the trimmed
  // text.
  vars.set("lcSubject", Value(lcSubject));
  navigate_to(window, window.script_page("images.pgt", kTitlePrefix + xbase::trim(lcSubject)));
}

// Turns the current lstImages into HTML, in table order, and leaves it at its end. search_go_click
// must have filled the table first.
std::string ImagesTab::buildimagesearch(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea& results = open_area(s, "lstImages");
  std::string html =
      "<form method=\"post\" action=\"imagesearch.pgt\">\n<table class=\"body\" border=\"0\" cellpadding=\"4\">\n";
  for (results.go_top(); !results.eof(); results.skip(1)) {
    const long long imageid = results.id("imageid");
    const std::string thumbnail = getimg(s, imageid);
    html += "<tr><td class=\"subject\" colspan=\"3\" bgcolor=\"#640073\"><font color=\"#FFFFFF\">" +
            platform::html_escape(results.text("subject")) + "</font></td></tr>\n";

    std::string links;
    if (results.num("sectionid") != 0)
      links += "<a href=\"" + lnkx("SectionID", results.num("sectionid")) + "\">Reference</a><br>";
    const std::string book = results.text("book");
    const long long chapter = results.id("chapter"), verse = results.id("verse");
    // A verse link needs book, chapter and verse together. A picture with chapter 3 but verse 0
    // skips the lookup; John 3:16, if found, gets a link reading "John 3:16".
    if (verse != 0 && chapter != 0 && !book.empty()) {
      // A verse the scripture translation lacks gets no link: it would open an empty page.
      if (long long linkparid = verse_paragraph(s, common::ids::kRsv, book, chapter, verse))
        links += "<a href=\"" + lnkx("LinkparID", static_cast<double>(linkparid)) + "\">" + platform::html_escape(book) +
                 " " + std::to_string(chapter) + ":" + std::to_string(verse) + "</a><br>";
    }
    // Three cells per picture, matching the three columns the subject heading spans. The links
    // cell is written even when empty.
    html += "<tr><td valign=\"top\"><a href=\"" + lnkx("ImageID", static_cast<double>(imageid)) + "\"><img src=\"" +
            platform::html_escape(thumbnail) + "\" width=\"80\" border=\"0\" alt=\"\"></a></td><td>" +
            platform::html_escape(xbase::trim(results.str("bcaption"))) + "</td><td align=\"center\">" + links +
            "</td></tr>\n";
  }
  html += "</table>\n</form>\n";
  return html;
}

void ImagesTab::showimageform(MainWindow& window, const std::string& value) {
  auto& s = window.session();
  const long long id = link_number(value);
  xbase::WorkArea& images = open_area(s, "images");
  // With the order off, the search for the picture does not depend on whichever index was last in
  // use.
  images.set_order_off();
  // No such picture leaves the table at its end, and the page shows no picture.
  images.locate([id](const xbase::WorkArea& a) { return a.id("imageid") == id; });
  // getimg is asked only for a picture that was found; otherwise an empty path replaces the one
  // left by an earlier picture.
  window.vars().set("imgpath", Value(images.eof() ? std::string() : getimg(s, id)));

  // The title comes from whatever section the table stands on at the moment; nothing here moves it
  // to match the picture.
  xbase::WorkArea& sections = open_area(s, "sections");
  window.page_vars().clear();
  navigate_to(window, window.script_page("image.pgt", sections.eof() ? std::string() : sections.text("subtitle1")));
}

void ImagesTab::showmultiimageform(MainWindow& window, const std::string& value) {
  auto& s = window.session();
  const long long lcSectionid = link_number(value);
  window.currentsectionid = lcSectionid;
  bool mFIRSTCHAP = false, mTOC = false;
  std::string mnext;

  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& writings_area = open_area(s, "writings");
  xbase::WorkArea& sections = open_area(s, "sections");
  goto_id(sections, "sectionid", lcSectionid);
  // The ids are followed from section to writing to person. A missing section gives writing 0, and
  // a missing writing gives person 0, so the window's current ids are overwritten in those cases
  // too.
  const long long mwritingid = sections.eof() ? 0 : sections.id("writingid");
  window.currentwritingid = mwritingid;
  goto_id(writings_area, "writingid", mwritingid);
  const std::string mweb = writings_area.str("web");
  goto_id(person, "personid", writings_area.eof() ? 0 : writings_area.id("personid"));
  const long long mpersonid = person.eof() ? 0 : person.id("personid");
  window.currentpersonid = mpersonid;

  // The neighbours in reading order within the writing; the previous one wins for mnext.
  if (!sections.eof()) {
    // The row is remembered because each look at a neighbour moves the table, and the backward
    // step must start from the section itself. With sections 10, 11 and 12 in one writing and 11
    // current, mnext becomes "12" and is then overwritten with "10". At 10, after a row of another
    // writing, it stays "11" and mFIRSTCHAP is set.
    const std::size_t here = sections.recno();
    sections.skip(1);
    if (!sections.eof() && sections.id("writingid") == mwritingid) {
      mnext = platform::number_text(sections.num("sectionid"));
      mTOC = true;
    }
    sections.go(here);
    sections.skip(-1);
    if (!sections.bof()) {
      if (sections.id("writingid") == mwritingid) {
        mnext = platform::number_text(sections.num("sectionid"));
        mTOC = true;
      } else {
        mFIRSTCHAP = true;
      }
    }
    sections.go(here);
  }

  // The page picks the section's pictures from the table itself.
  open_area(s, "images");
  // Puts sections back on the requested section before the page runs, since the title below is
  // read from the current row.
  goto_id(sections, "sectionid", lcSectionid);
  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("lcSectionid", Value(static_cast<double>(lcSectionid)));
  vars.set("mwritingid", Value(static_cast<double>(mwritingid)));
  vars.set("mpersonid", Value(static_cast<double>(mpersonid)));
  vars.set("mweb", Value(mweb));
  vars.set("mTOC", Value(mTOC));
  vars.set("mFIRSTCHAP", Value(mFIRSTCHAP));
  // Set only when the writing has a neighbouring section. As the page variables were just cleared,
  // the name is otherwise absent, not empty.
  if (!mnext.empty()) vars.set("mnext", Value(mnext));
  navigate_to(window, window.script_page("imagem.pgt",
                                         kTitlePrefix + (sections.eof() ? std::string() : sections.text("subtitle1"))));
}

}  // namespace tessarine::reader
