#include "reader/link_dispatch.h"

#include "platform/page_engine.h"
#include "reader/main_window.h"
#include "xbase/text.h"
#include "xbase/value.h"

namespace tessarine::reader {

namespace {

void section_link(MainWindow& w, const std::string& v) { w.showinvoiceform(v); }
void paragraph_link(MainWindow& w, const std::string& v) { w.showlinkparform(v); }
void references_link(MainWindow& w, const std::string& v) { w.newrefform(v); }
void chapter_list_link(MainWindow& w, const std::string& v) { w.showtoc(link_number(v)); }
void audio_link(MainWindow& w, const std::string& v) { w.mass.listennow(w, v); }
void strong_link(MainWindow& w, const std::string& v) { w.strongs.showstrongform(w, v); }
void strong_use_link(MainWindow& w, const std::string& v) { w.strongs.showstronguseform(w, v); }
void strong_ot_link(MainWindow& w, const std::string& v) { w.strongs.showstrongotform(w, v); }
void strong_nt_link(MainWindow& w, const std::string& v) { w.strongs.showstrongntform(w, v); }
void add_bookmark_link(MainWindow& w, const std::string& v) { w.bookmarks.showbookmarkform(w, v); }
void edit_bookmark_link(MainWindow& w, const std::string& v) { w.bookmarks.editbookmarkform(w, v); }
void delete_bookmark_link(MainWindow& w, const std::string& v) { w.bookmarks.delbookmarkform(w, v); }
void image_link(MainWindow& w, const std::string& v) { w.images.showimageform(w, v); }
void map_link(MainWindow& w, const std::string& v) { w.event_pages.showmapform(w, v); }
void multi_image_link(MainWindow& w, const std::string& v) { w.images.showmultiimageform(w, v); }
void event_images_link(MainWindow& w, const std::string& v) { w.event_pages.showeventimageform(w, v); }
void saint_images_link(MainWindow& w, const std::string& v) { w.saints.showsaintimageform(w, v); }
void read_list_link(MainWindow& w, const std::string& v) { w.event_pages.showreadlist(w, v); }
void event_refs_link(MainWindow& w, const std::string& v) { w.event_pages.showeventrefs(w, v); }
void quotes_link(MainWindow& w, const std::string& v) { w.event_pages.showquotes(w, v); }

}  // namespace

// Order matters: a kind is taken by the first key it begins with.
const std::array<LinkKind, 20> kLinkKinds{{
    {"SECTIONID", true, section_link},             // a section id: the section page
    {"LINKPARID", true, paragraph_link},           // a paragraph id: the paragraph in its section
    {"AUDIOID", false, audio_link},                // a paragraph id: its audio address
    {"STRONGID", false, strong_link},              // a Strong's number
    {"STRONGUSEID", false, strong_use_link},       // a Strong's number: the verses using it
    {"STRONGOT", false, strong_ot_link},           // a Strong's number, Old Testament
    {"STRONGNT", false, strong_nt_link},           // a Strong's number, New Testament
    {"ADDBOOKMARKID", true, add_bookmark_link},    // a paragraph id: the bookmark dialog
    {"EDITBOOKMARKID", false, edit_bookmark_link}, // a bookmark id
    {"DELBOOKMARKID", false, delete_bookmark_link},// a bookmark id
    {"IMAGEID", false, image_link},                // an image id
    {"MAPID", false, map_link},                    // the image id of a map
    {"MULTIIMAGEID", false, multi_image_link},     // a section id: its pictures
    {"EIMAGES", false, event_images_link},         // an event id: its pictures
    {"SIMAGES", false, saint_images_link},         // a saint's section id: the saint's pictures
    {"READLIST", false, read_list_link},           // a person id: the reading list
    {"EVENTREFID", false, event_refs_link},        // an event's reference key
    {"QUOTEID", false, quotes_link},               // a person id: the quotations
    {"REFERENCEID", false, references_link},       // a paragraph id: its references
    {"SHOWCHAPTERLIST", true, chapter_list_link},  // a writing id: its contents page
}};

ParsedLink parse_link(std::string_view address) {
  ParsedLink link;
  if (address.size() < 7 || !xbase::iequal(address.substr(0, 7), "lnkx://")) return link;
  link.ours = true;
  std::size_t start = address.find("//") + 2;
  std::size_t slash = address.find('/', start);
  if (slash != std::string_view::npos) link.kind = xbase::upper(address.substr(start, slash - start));
  link.value = std::string(address.substr(address.rfind('/') + 1));
  if (!link.kind.empty())
    for (const LinkKind& k : kLinkKinds)
      if (link.kind.rfind(k.key, 0) == 0) {
        link.row = &k;
        break;
      }
  return link;
}

long long link_number(std::string_view value) {
  return xbase::Value(platform::url_decode(value)).integer();
}

void MainWindow::before_navigate(const std::string& url, bool& cancel) {
  ParsedLink link = parse_link(url);
  if (link.ours) {
    // The browser never goes to an address of our own scheme: an unknown kind would otherwise
    // be handed to the desktop's opener. Set before the handler runs, whose own navigation
    // comes through here as an ordinary address.
    cancel = true;
    // Emptied before the handler: a handler that goes to a web address (a paragraph read
    // online) shows that address in the box.
    txtThisURL.text.clear();
    if (link.row) {
      if (link.row->browse_first) writings.setbrowse();
      link.row->handler(*this, link.value);
    }
    return;
  }
  if (url.find("http:") != std::string::npos) {
    txtThisURL.text = xbase::trim(url);
    txtThisURL.visible = true;
  } else {
    txtThisURL.visible = false;
  }
  road_.record_address(url);
}

}  // namespace tessarine::reader
