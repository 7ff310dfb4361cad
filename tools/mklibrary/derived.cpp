// List tables that come with the library. The program rebuilds them as soon as their tab is
// used, but the main window opens them when it starts, so the library ships them already
// filled the way their tab would fill them first.
#include <algorithm>
#include <set>

#include "mklibrary/model.h"
#include "xbase/text.h"

namespace tessarine::mklibrary {

namespace {

using xbase::FieldDef;
using xbase::FieldType;

long long num(const std::string& s) { return std::atoll(s.c_str()); }

const FieldDef& field_of(const TableData& t, std::string_view name) { return t.fields[t.col(name)]; }

// Makes a table from source rows, unless the sources already hold one of that name.
TableData* make(Library& lib, const std::string& name, std::vector<FieldDef> fields) {
  if (lib.has(name)) return nullptr;
  return &lib.create(name, std::move(fields));
}

}  // namespace

void add_derived(Library& lib) {
  const TableData& sections = lib.table("sections");
  const TableData& writings = lib.table("writings");
  const TableData& person = lib.table("person");
  const TableData& linkpar = lib.table("linkpar");

  // Quiz list: the quizzes in table order.
  if (TableData* t = make(lib, "lsttests", lib.table("ftest").fields)) t->rows = lib.table("ftest").rows;

  // Stand-by table of the Bible tab's chapter list: the chapter list's layout, no rows.
  {
    auto fields = sections.fields;
    fields.push_back({"subtitles", FieldType::Character, 100, 0});
    make(lib, "lstchapters2", fields);
  }

  // Encyclopedia topics of the first letter, and their stand-by table.
  {
    std::vector<const Row*> topics;
    int w = sections.col("writingid"), st = sections.col("subtitle1"), id = sections.col("sectionid");
    for (const auto& row : sections.rows)
      if (num(row[w]) == 3663 && !row[st].empty() && row[st][0] == 'A') topics.push_back(&row);
    std::stable_sort(topics.begin(), topics.end(), [&](const Row* a, const Row* b) { return num((*a)[id]) < num((*b)[id]); });
    if (TableData* t = make(lib, "lsttopics", sections.fields))
      for (const Row* r : topics) t->rows.push_back(*r);
    if (TableData* t = make(lib, "lsttopics2", {field_of(sections, "subtitle1")}))
      for (const Row* r : topics) t->rows.push_back({(*r)[st]});
  }

  // Image subjects of the first kind, and their stand-by table.
  {
    const TableData& images = lib.table("images");
    const TableData& kinds = lib.table("lstImageType");
    std::string kind = kinds.rows.empty() ? std::string() : xbase::trim(kinds.rows[0][kinds.col("rectype")]);
    std::set<std::pair<std::string, std::string>> pairs;  // rectype, subject
    int rt = images.col("rectype"), sj = images.col("subject");
    for (const auto& row : images.rows)
      if (!kind.empty() && xbase::query_equal(xbase::trim(row[rt]), kind)) pairs.insert({row[rt], row[sj]});
    if (TableData* t = make(lib, "lstImageSubject", {field_of(images, "subject"), field_of(images, "rectype")}))
      for (const auto& [r, s] : pairs) t->rows.push_back({s, r});
    if (TableData* t = make(lib, "lstImageSubject2", {field_of(images, "subject")}))
      for (const auto& [r, s] : pairs) t->rows.push_back({s});
  }

  // Doctrines of the first category.
  {
    const TableData& doctrine = lib.table("doctrine");
    const TableData& cats = lib.table("lstdoccats");
    std::string cat = cats.rows.empty() ? std::string() : xbase::trim(cats.rows[0][cats.col("category")]);
    std::vector<const Row*> rows;
    int c = doctrine.col("category");
    for (const auto& row : doctrine.rows)
      if (!cat.empty() && xbase::trim(row[c]) == cat) rows.push_back(&row);
    int cs = doctrine.col("catsort"), sc = doctrine.col("subcat"), d = doctrine.col("descr"), id = doctrine.col("docid");
    std::stable_sort(rows.begin(), rows.end(), [&](const Row* a, const Row* b) {
      auto key = [&](const Row* r) { return std::make_tuple(num((*r)[cs]), (*r)[c], (*r)[sc], (*r)[d], num((*r)[id])); };
      return key(a) < key(b);
    });
    if (TableData* t = make(lib, "lstdocs", doctrine.fields))
      for (const Row* r : rows) t->rows.push_back(*r);
  }

  // Former faith traditions of the convert stories.
  {
    const TableData& sectconv = lib.table("sectconv");
    std::set<std::string> trads;
    for (const auto& row : sectconv.rows) trads.insert(row[sectconv.col("faithtrad")]);
    if (TableData* t = make(lib, "lsttrad", {field_of(sectconv, "faithtrad")}))
      for (const auto& s : trads) t->rows.push_back({s});
  }

  // The Mass: its paragraphs with their section, writing, writer and the preferences.
  {
    const TableData& prefs = lib.table("prefs");
    std::vector<FieldDef> fields = prefs.fields;
    auto add = [&](const TableData& t, const char* name) { fields.push_back(field_of(t, name)); };
    add(linkpar, "abbrev"), add(writings, "year"), add(linkpar, "link1"), add(linkpar, "linkparid");
    add(writings, "web"), add(linkpar, "refind"), add(linkpar, "partext"), add(sections, "sectionid");
    add(person, "father1"), add(person, "personid"), add(writings, "titlelong"), add(sections, "subtitle1");
    add(sections, "writingid");
    if (TableData* t = make(lib, "lstMassDetail", fields)) {
      const Row* pref = nullptr;
      for (const auto& row : prefs.rows)
        if (num(row[prefs.col("prefkey")]) == 1) pref = &row;
      auto find = [](const TableData& tab, const char* key, long long id) -> const Row* {
        int c = tab.col(key);
        for (const auto& row : tab.rows)
          if (num(row[c]) == id) return &row;
        return nullptr;
      };
      const Row* w = find(writings, "writingid", 3711);
      const Row* p = w ? find(person, "personid", num((*w)[writings.col("personid")])) : nullptr;
      std::vector<const Row*> paras;
      for (const auto& row : linkpar.rows)
        if (num(row[linkpar.col("writingid")]) == 3711) paras.push_back(&row);
      std::stable_sort(paras.begin(), paras.end(), [&](const Row* a, const Row* b) {
        return num((*a)[linkpar.col("linkparid")]) < num((*b)[linkpar.col("linkparid")]);
      });
      if (pref && w && p)
        for (const Row* lp : paras) {
          const Row* s = find(sections, "sectionid", num((*lp)[linkpar.col("sectionid")]));
          if (!s) continue;
          Row row = *pref;
          auto take = [&](const TableData& tab, const Row& r, const char* name) { row.push_back(r[tab.col(name)]); };
          take(linkpar, *lp, "abbrev"), take(writings, *w, "year"), take(linkpar, *lp, "link1");
          take(linkpar, *lp, "linkparid"), take(writings, *w, "web"), take(linkpar, *lp, "refind");
          take(linkpar, *lp, "partext"), take(sections, *s, "sectionid"), take(person, *p, "father1");
          take(person, *p, "personid"), take(writings, *w, "titlelong"), take(sections, *s, "subtitle1");
          take(sections, *s, "writingid");
          t->rows.push_back(std::move(row));
        }
    }
  }

  // Stand-by tables of the history event list and the saint list.
  {
    const TableData& events = lib.table("events1");
    if (TableData* t = make(lib, "lstEvents2", {field_of(events, "title")}))
      for (const auto& row : events.rows) t->rows.push_back({row[events.col("title")]});
    const TableData& saints = lib.table("lstsaints1");
    std::vector<std::string> names;
    for (const auto& row : saints.rows) names.push_back(row[saints.col("saintname")]);
    std::sort(names.begin(), names.end());
    if (TableData* t = make(lib, "lstSaintIndex2", {field_of(saints, "saintname")}))
      for (const auto& n : names) t->rows.push_back({n});
  }
}

}  // namespace tessarine::mklibrary
