/*
 * Writes a small temporary library of tables, one template and two stored pictures, and opens a
 * reader window over it with scripted ports. The BibleLibrary constructor fills the folder
 * completely, so it has to run before a Reader is constructed on that folder. The ids tie the
 * tables together: a linkpar row points at its section, writing and person, a section at its
 * writing, and a person at an image. The tests then drive the window and read back the page file
 * the browser was last sent to, or the texts of a list.
 */
#include "bible_fixture.h"

#include <fstream>
#include <sstream>

#include "reader/controls.h"
#include "xbase/text.h"

namespace tessarine::reader::testing {

using support::Field;
using support::Rows;
using xbase::Value;

// Each value ends with a line break so that a test can search for the whole line: "section=100\n"
// does not match inside "section=1001\n". The next line stays empty unless mTOC is true. The verse
// loop compares the section of the current linkpar row with the current sections row, so it
// depends on where both tables stand.
const char* const kProbeSectionTemplate =
    "<html><body>\n"
    "section=<%= numtext(lcSectionid) %>\n"
    "toc=<%= tostring(mTOC) %>\n"
    "first=<%= tostring(mFIRSTCHAP) %>\n"
    "next=<% if mTOC then %><%= mnext %><% end %>\n"
    "web=<%= trim(mweb) %>\n"
    "img=<%= imgpath %>\n"
    "title=<%= trim(sections.subtitle1) %>\n"
    "<% for _ in rows_while(\"linkpar\", function() return linkpar.sectionid == sections.sectionid end) do %>"
    "verse=<%= numtext(linkpar.verse) %> <%= linkpar.partext %>\n"
    "<% end %>"
    "</body></html>\n";

namespace {

// Shared by sections and lstchapters2, which adds one column at the end. The values made by
// section() are positional and must keep this order.
const std::vector<Field> kSectionFields{{"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"subtitle1", 'C', 100},
                                        {"longsub", 'C', 200},  {"rectype", 'C', 20}};

// One title fills both name columns, so a test can tell which one was used: "Genesis 1" is stored
// as it is in subtitle1 and as "Genesis 1 (long title)" in longsub.
std::vector<Value> section(long long id, long long writingid, const char* title) {
  return {Value(id), Value(writingid), Value(title), Value(std::string(title) + " (long title)"), Value("Chapter")};
}

// Twelve values in the column order of linkpar. The paragraph number is fixed at 1, and the last
// two columns, refind and link1, are blank.
std::vector<Value> verse(long long id, long long sectionid, long long writingid, long long personid,
                         const char* text, const char* book, int chapter, int v, int bookseq) {
  return {Value(id),   Value(sectionid), Value(writingid), Value(personid), Value(text), Value(1),
          Value(book), Value(chapter),   Value(v),         Value(bookseq),  Value(""),   Value("")};
}

// Climbs from tests/reader/bible_fixture.cpp over reader and tests to the folder that holds both
// tests and library. The path is the one given to the compiler, so it must still resolve when the
// tests run.
std::filesystem::path sample_library() {
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "library";
}

}  // namespace

// Binary mode keeps line breaks as they are on disk. A file that cannot be opened gives an empty
// string and no error, so the caller's own expectations have to notice it.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

BibleLibrary::BibleLibrary() {
  lib.folder("cache");
  // The record type decides what counts as a Bible here: 900 begins with "Bible" without being
  // equal to it, while 20 has the word only in its titles and is expected in no translation list.
  lib.table("writings",
            {{"writingid", 'N', 10}, {"personid", 'N', 10}, {"titleshort", 'C', 60}, {"titlelong", 'C', 150},
             {"rectype", 'C', 20}, {"web", 'C', 1}},
            {{Value(10), Value(1), Value("Essays"), Value("Essays on Reading"), Value("Essay"), Value("")},
             {Value(811), Value(2), Value("King James Version"), Value("The Holy Bible: King James Version"),
              Value("Bible"), Value("")},
             {Value(814), Value(3), Value("Modern English"), Value("Modern English Bible"), Value("Bible"),
              Value("")},
             {Value(900), Value(4), Value("Bible Study"), Value("Bible Study Notes"), Value("Bible Study"),
              Value("")},
             {Value(20), Value(1), Value("A Bible Handbook"), Value("A Bible Handbook"), Value("Classic"),
              Value("")}});
  // The rows fill only the first four columns, up to imageid.
  lib.table("person",
            {{"personid", 'N', 10}, {"father1", 'C', 60}, {"name", 'C', 100}, {"imageid", 'N', 10},
             {"saint", 'C', 1}, {"classics", 'C', 1}, {"father", 'C', 1}, {"doctor", 'C', 1}, {"councils", 'C', 1},
             {"non", 'C', 1}, {"otherch", 'C', 1}, {"born", 'N', 6}, {"rectype", 'C', 20},
             {"popeno", 'N', 5}},
            {{Value(1), Value("Writer One"), Value("Writer One"), Value(kWriterPortrait)},
             {Value(2), Value("Bible - KJV"), Value("Bible - KJV"), Value(0)},
             {Value(3), Value("Bible - WEB"), Value("Bible - WEB"), Value(kWebPicture)},
             {Value(4), Value("Study Group"), Value("Bible - Study"), Value(0)}});
  // Row order matters, because Next and Previous Chapter follow it. Writing 811 lies between two
  // others, so both of its ends border on a foreign section, and 814 has John before Genesis,
  // against the order of the books.
  lib.table("sections", kSectionFields,
            {section(100, 10, "Preface"), section(101, 10, "Chapter Two"), section(1001, 811, "Genesis 1"),
             section(1002, 811, "Genesis 2"), section(1003, 811, "Judges 1"), section(1004, 811, "John 3"),
             section(1005, 811, "Jude 1"), section(2001, 814, "John 3"), section(2002, 814, "Genesis 1")});
  // John 3:16 is the one verse present in both translations. Genesis 1 is verse 1 in writing 811
  // but verse 2 in 814, so those two are not parallel.
  lib.table("linkpar",
            {{"linkparid", 'N', 10}, {"sectionid", 'N', 10}, {"writingid", 'N', 10}, {"personid", 'N', 10},
             {"partext", 'M'}, {"par", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5},
             {"bookseq", 'N', 10}, {"refind", 'C', 1}, {"link1", 'C', 200}},
            {verse(1, 100, 10, 1, "An essay & its <first> line.", "", 0, 0, 0),
             verse(kKjvGenesis11, 1001, 811, 2, "In the beginning God created the heaven and the earth.", "Genesis",
                   1, 1, 1),
             verse(5002, 1002, 811, 2, "Thus the heavens and the earth were finished.", "Genesis", 2, 1, 1),
             verse(kKjvJudges11, 1003, 811, 2, "Now after the death of Joshua.", "Judges", 1, 1, 7),
             verse(kKjvJohn316, 1004, 811, 2, "For God so loved the world.", "John", 3, 16, 50),
             verse(kKjvJohn317, 1004, 811, 2, "For God sent not his Son to condemn the world.", "John", 3, 17, 50),
             verse(kKjvJude11, 1005, 811, 2, "Jude, the servant of Jesus Christ.", "Jude", 1, 1, 72),
             verse(kWebJohn316, 2001, 814, 3, "For God so loved the world, that he gave.", "John", 3, 16, 50),
             verse(6001, 2002, 814, 3, "In the beginning, God created the heavens.", "Genesis", 1, 2, 1)});
  lib.table("images", {{"imageid", 'I', 4}, {"bimage", 'G', 10}, {"bcaption", 'M', 10}, {"ftype", 'C', 3}},
            {{Value(kWriterPortrait), Value("GIF89a-writer"), Value("Writer One"), Value("gif")},
             {Value(kWebPicture), Value("GIF89a-web"), Value("Modern English"), Value("gif")}});
  lib.table("books", {{"book", 'C', 20}, {"bookseq", 'N', 10}, {"otnt", 'C', 2}},
            {{Value("Genesis"), Value(1), Value("OT")},
             {Value("Judges"), Value(7), Value("OT")},
             {Value("John"), Value(50), Value("NT")},
             {Value("Jude"), Value(72), Value("NT")}});
  // Deliberately neither sorted by bookseq nor by name. For 811 the bookseq values 72, 1, 50, 7
  // must come out as Genesis, Judges, John, Jude, whereas sorting by name would put Judges last.
  lib.table("bbooks", {{"writingid", 'N', 10}, {"book", 'C', 20}},
            {{Value(811), Value("Jude")},
             {Value(811), Value("Genesis")},
             {Value(811), Value("John")},
             {Value(811), Value("Judges")},
             {Value(814), Value("John")},
             {Value(814), Value("Genesis")}});
  // The related passages of John 3:16 out of linkparid2 order, one of them not in the library.
  lib.table("crossref",
            {{"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5}, {"linkparid2", 'N', 10}, {"book2", 'C', 20},
             {"chapter2", 'N', 5}, {"verse2", 'N', 5}},
            {{Value("John"), Value(3), Value(16), Value(kKjvJude11), Value("Jude"), Value(1), Value(1)},
             {Value("John"), Value(3), Value(17), Value(kKjvGenesis11), Value("Genesis"), Value(1), Value(1)},
             {Value("John"), Value(3), Value(16), Value(9999999), Value("Romans"), Value(5), Value(8)},
             {Value("John"), Value(3), Value(16), Value(kKjvGenesis11), Value("Genesis"), Value(1), Value(1)}});
  lib.table("partopar", {{"linkparid", 'N', 10}, {"childid", 'N', 10}, {"sortid", 'N', 10}});
  // A copy, so that the extra column does not reach the sections table.
  std::vector<Field> chapters = kSectionFields;
  chapters.push_back({"subtitles", 'C', 100});
  lib.table("lstchapters2", chapters);
  // Two definitions carry text after ":--" and two have no such part, which covers both forms.
  lib.table("strong3",
            {{"strong", 'N', 6}, {"rtype", 'C', 1}, {"english", 'C', 60}, {"greekword", 'C', 40},
             {"strongdef", 'M'}},
            {{Value(25), Value("G"), Value("love"), Value("agapao"), Value("to love:--love.")},
             {Value(26), Value("T"), Value("peace"), Value("shalom"), Value("peace:--peace, well.")},
             {Value(7), Value("G"), Value("seven"), Value("hepta"), Value("seven")},
             {Value(8), Value("G"), Value("eight"), Value("okto"), Value("eight")}});
  // Creates the table with its columns but no rows, so it exists even for tests that supply no
  // tagged text.
  greek({});
  lib.file("section.pgt", kProbeSectionTemplate);
}

void BibleLibrary::greek(const Rows& rows) {
  lib.table("greek",
            {{"linkparid", 'N', 10}, {"bookseq", 'N', 10}, {"book", 'C', 20}, {"chapter", 'N', 5}, {"verse", 'N', 5},
             {"engtext", 'M'}, {"partext", 'M'}},
            rows);
}

// Passing "section.pgt" targets the same file name as the probe template written by the
// constructor.
void BibleLibrary::library_template(const std::string& name) {
  lib.file(name, read_file(sample_library() / name));
}

// The clock is attached and the public state declared before the window is made and opened. Since
// env keeps the address of the clock member, a Reader has to stay where it was constructed.
Reader::Reader(const std::filesystem::path& folder) : session(folder), env(session, ui, state) {
  env.clock = &clock;
  state.declare();
  window = std::make_unique<MainWindow>(env, browser);
  window->open();
}

// The browser holds a navigation target, so the file path is split off before reading. The file is
// read anew on each call.
std::string Reader::page() const {
  const std::string& at = browser.location();
  return read_file(platform::split_file_target(at).path);
}

// Before the history table is open there is no work area to ask, and that counts as 0 rows.
std::size_t Reader::history_rows() {
  xbase::WorkArea* h = session.find("historyt");
  return h ? h->reccount() : 0;
}

// Keeps the order of list_rows and drops the record numbers; code that has to click a row needs
// list_rows itself.
std::vector<std::string> list_texts(xbase::Session& session, const ListBox& list) {
  std::vector<std::string> out;
  for (const ListRow& r : list_rows(session, list)) out.push_back(r.text);
  return out;
}

}  // namespace tessarine::reader::testing
