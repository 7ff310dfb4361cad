// The Mass tab's page and list, and the audio links.
#include "reader/mass_tab.h"

#include <filesystem>
#include <system_error>

#include "common/library_ids.h"
#include "platform/page_engine.h"
#include "reader/link_dispatch.h"
#include "reader/main_window.h"
#include "reader/page_lookups.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::reader {

using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {

// The alias ties three steps together: rebuild_detail fills the table, showmass and showmass2 set
// its position, and showthemass reads its rows.
constexpr const char* kDetail = "lstMassDetail";

// The id is turned to text and URL-encoded before it is joined on, so the link always has the form
// kind, slash, value.
std::string lnkx(const char* kind, double id) {
  return std::string("lnkx://") + kind + "/" + platform::url_encode(platform::number_text(id));
}

// The paragraphs of the Mass with their section, writing, writer and the preferences row.
void rebuild_detail(xbase::Session& s) {
  xbase::WorkArea& linkpar = open_area(s, "linkpar");
  xbase::WorkArea& sections = open_area(s, "sections");
  xbase::WorkArea& writings = open_area(s, "writings");
  xbase::WorkArea& person = open_area(s, "person");
  xbase::WorkArea& prefs = open_area(s, "prefs");

  // The prefs columns come from the table's own definition, so a field added to prefs reaches the
  // result without a change here. The named list after them holds the fields that showthemass
  // reads, and a column dropped there breaks the page.
  std::vector<xbase::Column> columns;
  for (const xbase::FieldDef& f : prefs.table().fields()) columns.push_back(xbase::as("prefs." + f.name, f.name));
  for (auto [source, name] : std::initializer_list<std::pair<const char*, const char*>>{
           {"linkpar.abbrev", "abbrev"},        {"writings.year", "year"},       {"linkpar.link1", "link1"},
           {"linkpar.linkparid", "linkparid"},  {"writings.web", "web"},         {"linkpar.refind", "refind"},
           {"linkpar.partext", "partext"},      {"sections.sectionid", "sectionid"},
           {"person.father1", "father1"},       {"person.personid", "personid"},
           {"writings.titlelong", "titlelong"}, {"sections.subtitle1", "subtitle1"},
           {"sections.writingid", "writingid"}})
    columns.push_back(xbase::as(source, name));

  xbase::Session::SelectGuard keep(s);
  // The result of an earlier call may still be open under this alias, so it is closed before
  // into_table writes the new one.
  xbase::close_if_open(s, kDetail);
  // The prefs condition looks at no paragraph field, so each paragraph is paired with the same
  // row, the one whose prefkey is 1. The order matters to showthemass, which opens a heading where
  // subtitle1 changes from row to row: paragraphs of one part have to lie together.
  Query::from(linkpar)
      .where([](const Row& r) { return r.id("writingid") == common::ids::kMass; })
      .join(sections, "sectionid")
      .join(writings, "sections.writingid", "writingid")
      .join(person, "writings.personid", "personid")
      .join_on(prefs, [](const Row& r) { return r.id("prefs.prefkey") == 1; })
      .select(columns)
      .order_by({"year", "linkparid"})
      .into_table(s, kDetail);
}

}  // namespace

// The first character is skipped whatever it is, so "a45" gives 45. A text shorter than two
// characters has nothing after it and gives 0, which showthemass takes as "no picture".
long long mass_image_id(const std::string& abbrev) {
  if (abbrev.size() < 2) return 0;
  return Value(abbrev.substr(1)).integer();
}

// --- events

void MassTab::click(MainWindow& window) { showmass(window); }

// Row numbers start at 1. A number outside the list moves nothing, and the page is then shown for
// the row the list already stands on.
void MassTab::mass_click(MainWindow& window, std::size_t recno) {
  if (xbase::WorkArea* list = window.session().find(lstMass.alias); list && recno >= 1 && recno <= list->reccount())
    list->go(recno);
  showmass2(window);
}

// --- pages

void MassTab::showmass(MainWindow& window) {
  auto& s = window.session();
  lblTitle.caption = kTitleCaption;
  lblWriter.caption = kWriterCaption;
  open_if_there(s, "lstMass");
  // The rows have to be rebuilt before the area is fetched below, because rebuild_detail closes
  // the old table and makes a new one.
  rebuild_detail(s);

  xbase::WorkArea& detail = s.area(kDetail);
  detail.go_top();
  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("pcMassList", Value(showthemass(window)));
  // showthemass leaves the table at its end, so it is put back on the first row before the
  // template is merged.
  detail.go_top();
  window.merge_page(kTemplate, kPageTitle, kMassMessages);
}

void MassTab::showmass2(MainWindow& window) {
  auto& s = window.session();
  xbase::WorkArea* detail = open_if_there(s, kDetail);
  lblTitle.caption = kTitleCaption;
  lblWriter.caption = kWriterCaption;

  xbase::WorkArea* parts = s.find(lstMass.alias);
  // The anchor must be trimmed as showthemass trims the heading's name, or the page would not find
  // the part. With the list closed or at its end it stays empty, and the page opens at its top.
  const std::string anchor = parts && !parts->eof() ? xbase::trim(parts->str("subtitle1")) : std::string();

  if (detail) detail->go_top();
  platform::Variables& vars = window.page_vars();
  vars.clear();
  vars.set("pcMassList", Value(showthemass(window)));
  if (detail) detail->go_top();
  window.merge_page(kTemplate, kPageTitle, kMassMessages, anchor);
}

// Walks lstMassDetail once, writing a coloured heading row when the part changes and then one row
// per paragraph. Without the table, the result is an empty form.
std::string MassTab::showthemass(MainWindow& window) {
  auto& s = window.session();
  std::string html = "<form method=\"post\" action=\"themass.pgt\">\n<table class=\"body\" border=\"0\" cellpadding=\"4\">\n";
  xbase::WorkArea* detail = s.find(kDetail);
  std::string last_heading = "X";
  if (detail) {
    for (detail->go_top(); !detail->eof(); detail->skip(1)) {
      // A title with which the last heading begins (an empty one among them) opens no heading.
      const std::string title = xbase::trim(detail->str("subtitle1"));
      if (!xbase::search_equal(last_heading, title)) {
        const std::string name = platform::html_escape(title);
        html += "<tr><td class=\"part\" colspan=\"3\" bgcolor=\"#640073\"><a name=\"" + name + "\" id=\"" + name +
                "\"></a><font color=\"#FFFFFF\">" + name + "</font></td></tr>\n";
        // Only a title that opened a heading is remembered. After "Gloria", a row titled "Glo"
        // opens none and the next rows are still compared with "Gloria".
        last_heading = title;
      }

      std::string links;
      if (xbase::search_equal(detail->str("refind"), "R"))
        links = "<a href=\"" + lnkx("ReferenceID", detail->num("linkparid")) + "\">References</a><br>";
      const std::string text = platform::html_escape(xbase::trim(detail->str("partext")));
      const long long imageid = mass_image_id(detail->str("abbrev"));
      if (imageid != 0) {
        // getimg also writes the picture into the images folder, so building the page touches the
        // disk for each illustrated paragraph.
        const std::string thumbnail = getimg(s, imageid);
        html += "<tr><td valign=\"top\"><a href=\"" + lnkx("ImageID", static_cast<double>(imageid)) + "\"><img src=\"" +
                platform::html_escape(thumbnail) + "\" width=\"80\" border=\"0\" alt=\"\"></a></td><td>" + text +
                "</td><td align=\"center\">" + links + "</td></tr>\n";
      } else {
        // Without a picture the text spans two columns, which keeps the references link in the
        // third.
        html += "<tr><td colspan=\"2\">" + text + "</td><td align=\"center\">" + links + "</td></tr>\n";
      }
    }
  }
  html += "</table>\n</form>\n";
  return html;
}

// --- audio links

void MassTab::listennow(MainWindow& window, const std::string& value) {
  // The links are followed in browse mode; the Writings tab's layout goes with the mode, so that
  // its mode button and its next search agree with it.
  if (window.currentmode == "S") window.writings.setbrowse();
  window.currentmode = "B";

  xbase::WorkArea& linkpar = open_area(window.session(), "linkpar");
  // goto_id moves linkpar to the paragraph, and link1 is read from that row. An id that is not
  // found and a blank link1 both give an empty address, and so the same message.
  const std::string address =
      goto_id(linkpar, "linkparid", link_number(value)) ? xbase::trim(linkpar.str("link1")) : std::string();
  if (address.empty()) {
    window.env().ui.transient("This paragraph has no recording to play");
    return;
  }
  // The desktop's browser plays it in a window of its own; only web addresses are handed over.
  window.env().ui.open_in_desktop_browser(address);
}

}  // namespace tessarine::reader
