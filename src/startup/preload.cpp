#include "startup/preload.h"

#include <filesystem>
#include <system_error>

#include "common/staging_table.h"
#include "xbase/query.h"
#include "xbase/table_walks.h"
#include "xbase/text.h"

namespace tessarine::startup {

using xbase::Column;
using xbase::FieldDef;
using xbase::FieldType;
using xbase::Query;
using xbase::Row;
using xbase::Value;

namespace {

FieldDef text(std::string name, int width) { return {std::move(name), FieldType::Character, width, 0}; }
FieldDef number(std::string name, int width) { return {std::move(name), FieldType::Numeric, width, 0}; }
FieldDef memo(std::string name) { return {std::move(name), FieldType::Memo, 10, 0}; }

// Every field of a table as query columns, optionally read through a source alias.
std::vector<Column> all_fields(const xbase::Table& t, const std::string& alias = {}) {
  std::vector<Column> out;
  for (const auto& f : t.fields()) {
    if (alias.empty())
      out.emplace_back(f.name);
    else
      out.push_back(xbase::as(alias + "." + f.name, f.name));
  }
  return out;
}

// The tables made here are made again at every start before anything reads them, and the lists
// again by the clicks that show them; all but lsttests, which is kept from one start to the next.
constexpr xbase::Durability kScratch = xbase::Durability::Scratch;

// Opens a library table for a query: open when not open, else the open one.
xbase::WorkArea& source(common::Env& env, std::string_view name) { return env.session.use(name); }

}  // namespace

const std::vector<std::string>& ency2_rows() {
  // First and last article under each letter of the library's encyclopedia.
  static const std::vector<std::string> rows = {
      "A) Aaron - Azymes",
      "B) Baal - Byzantine Rite",
      "C) Caaba - Cyrus",
      "D) Dabbah - Dynamism",
      "E) Eadmer - Ezra",
      "F) Faber - Fulda",
      "G) Gabriel - Gunpowder Plot",
      "H) Habakkuk - Hypocrisy",
      "I) Ibas - Italy",
      "J) Jacob - Justinian",
      "K) Kant - Kyrie Eleison",
      "L) Labarum - Lyons",
      "M) Macarius - Mythology",
      "N) Naaman - Nuns",
      "O) Oath - Oxford",
      "P) Pachomius - Pyx",
      "Q) Quadragesima - Quotidian",
      "R) Rabanus - Rupert",
      "S) Sabbath - Synod",
      "T) Tabernacle - Tyre",
      "U) Ubiquity - Utrecht",
      "V) Valentine - Vulgate",
      "W) Waldenses - Wycliffe",
      "X) Xavier - Xystus",
      "Y) Yahweh - Yves",
      "Z) Zachary - Zwingli",
  };
  return rows;
}

void createency2(common::Env& env) {
  xbase::WorkArea& ency2 = env.session.create("ency2", {text("arange", 206)}, {}, kScratch);
  xbase::Table& t = ency2.table();
  int f = t.field_index("arange");
  for (const auto& row : ency2_rows()) {
    std::size_t r = t.append_blank();
    t.put(r, f, Value(row));
  }
  ency2.go_top();
}

void createhistoryt(common::Env& env) {
  env.session.create("historyt", {text("url", 250), text("title", 100)}, {}, kScratch);
}

void createlstfiles(common::Env& env) {
  auto& s = env.session;

  Query::from(source(env, "tutor")).order_by({"tutorid"}).into_table(s, "lstvideos", kScratch);
  Query::from(source(env, "usercat")).order_by({"category"}).into_table(s, "lstcategories", kScratch);

  // Writers in upper-case name order, with no category filter.
  {
    const xbase::Table& person = source(env, "person").table();
    int f1 = person.field_index("father1");
    int width = f1 >= 0 ? person.field(f1).width : 40;
    std::vector<Column> cols{xbase::computed("ufather1", text("ufather1", width),
                                            [](const Row& r) { return Value(xbase::upper(r.str("father1"))); })};
    for (auto& c : all_fields(person)) cols.push_back(c);
    Query::from(source(env, "person")).select(cols).order_by({"ufather1"}).into_table(s, "lstwriters", kScratch);
  }
  bool has_writer = s.area("lstwriters").reccount() > 0;
  long long first_writer = has_writer ? s.area("lstwriters").id("personid") : 0;
  Query::from(source(env, "writings"))
      .where([&](const Row& r) { return has_writer && r.id("personid") == first_writer; })
      .order_by({"titleshort"})
      .into_table(s, "lstwritings", kScratch);

  Query::from(source(env, "writings"))
      .where([](const Row& r) { return xbase::query_equal(r.str("rectype"), "Bible"); })
      .order_by({"titleshort"})
      .into_table(s, "lsttranslations", kScratch);
  bool has_translation = s.area("lsttranslations").reccount() > 0;
  long long translation = has_translation ? s.area("lsttranslations").id("writingid") : 0;

  {
    const xbase::Table& books = source(env, "books").table();
    std::vector<Column> cols{xbase::as("bbooks.writingid", "writingid")};
    for (const auto& f : books.fields())
      if (!xbase::iequal(f.name, "writingid")) cols.push_back(xbase::as("books." + f.name, f.name));
    Query::from(source(env, "bbooks"))
        .where([&](const Row& r) { return has_translation && r.id("writingid") == translation; })
        .join(source(env, "books"), "book")
        .select(cols)
        .order_by({"bookseq"})
        .into_table(s, "lstbooks", kScratch);
  }
  bool has_book = s.area("lstbooks").reccount() > 0;
  std::string first_book = has_book ? xbase::trim(s.area("lstbooks").str("book")) : std::string();

  {
    const xbase::Table& sections = source(env, "sections").table();
    std::vector<Column> cols = all_fields(sections);
    cols.push_back(xbase::computed("subtitles", text("subtitles", 100), [](const Row& r) {
      std::string l = r.str("longsub");
      return Value(l.substr(0, std::min<std::size_t>(l.size(), 100)));
    }));
    // Only the rows that the writing-id column (or its tag) puts near the translation are
    // judged, as the Bible tab judges them: the rows of a writing whose id the column rounds
    // where a query's id cuts off are among them.
    xbase::WorkArea& sections_area = source(env, "sections");
    const bool narrow = sections_area.has_field("writingid") && translation > -(1LL << 62) && translation < (1LL << 62);
    std::vector<std::size_t> candidates;
    if (has_book && narrow) candidates = xbase::rows_near(sections_area.shared_table(), "writingid", translation);
    auto query = has_book && !narrow ? Query::from(sections_area) : Query::from(sections_area, std::move(candidates));
    query
        .where([&](const Row& r) {
          return has_book && r.id("writingid") == translation && xbase::query_equal(r.str("subtitle1"), first_book);
        })
        .select(cols)
        .into_table(s, "lstchapters", kScratch);
  }

  Query::from(source(env, "yearsort")).order_by({"sorty1"}).into_table(s, "lstyearsort", kScratch);
  // The events of the second period; without a second period there is nothing to choose, and
  // the list is built empty.
  xbase::WorkArea& periods = s.area("lstyearsort");
  bool has_second = periods.reccount() >= 2;
  std::string second;
  if (has_second) {
    periods.go(2);
    second = periods.str("yearsort");
    periods.go_top();
  }
  Query::from(source(env, "events1"))
      .where([&](const Row& r) { return has_second && xbase::query_equal(r.str("yearsort"), second); })
      .order_by({"year"})
      .into_table(s, "lstevents", kScratch);

  lsttests(env);
}

void lsttests(common::Env& env) {
  auto& s = env.session;
  try {
    s.use("lsttests");
    return;
  } catch (const std::exception&) {
    // A missing or unreadable list is rebuilt below, without a message.
  }
  xbase::close_if_open(s, "lsttests");
  Query::from(source(env, "ftest")).into_table(s, "lsttests");
}

void preload(common::Env& env) {
  env.session.close_all();
  common::createff(env);
  createency2(env);
  createhistoryt(env);
  createlstfiles(env);
}

}  // namespace tessarine::startup
