/*
 * Brings delivered books from the add-on tables into the library's own tables, with the user's
 * consent. checkup3 drives it: small text and flag updates come first and need no answer, then the
 * question is put, and on Yes the Merge struct takes persons, writings, sections and paragraphs in
 * that order. Each step writes the library ids it found or made into the add-on rows and into maps
 * that the next step reads, so the order cannot change. Last, the add-on tables are copied to
 * backup tables and emptied, which keeps the same books from being offered again.
 */
#include "startup/add_on_merge.h"

#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "common/library_ids.h"
#include "xbase/new_ids.h"
#include "xbase/table_walks.h"
#include "xbase/query.h"
#include "xbase/text.h"

namespace tessarine::startup {

using xbase::field_of;
using xbase::id_at;
using xbase::put_if_changed;
using xbase::Table;
using xbase::Value;
namespace ids = common::ids;

namespace {

bool table_exists(common::Env& env, std::string_view name) {
  // With an error code, a file query that fails counts as a missing table instead of throwing.
  std::error_code ec;
  return env.session.is_open(name) || std::filesystem::is_regular_file(env.session.path_of(name), ec);
}

// An add-on table that is missing counts as empty.
Table* add_on(common::Env& env, std::string_view name) {
  if (!table_exists(env, name)) return nullptr;
  return &env.session.use(name).table();
}

// A missing table counts as empty, so callers can pass the result of add_on unchecked.
std::size_t rows_of(Table* t) { return t ? t->record_count() : 0; }

// Zapping needs the table open for exclusive use, hence the reopening. Callers make no further use
// of a Table they fetched earlier.
void empty_table(common::Env& env, std::string_view name) {
  env.session.reopen(name, xbase::OpenMode::Exclusive).zap();
}

// partopara appended to partopar: every link not there yet, so that a delivery merged before
// adds nothing and a delivery that shares a first link with an older one loses nothing.
void merge_references(common::Env& env) {
  Table* add = add_on(env, "partopara");
  if (rows_of(add) == 0) return;
  Table& partopar = env.session.use("partopar").table();
  int p_id = field_of(partopar, "linkparid"), p_child = field_of(partopar, "childid");
  int a_id = field_of(*add, "linkparid"), a_child = field_of(*add, "childid");
  // A link is known by both ids together: (12, 40) does not stand in the way of (12, 41).
  std::set<std::pair<long long, long long>> have;
  for (std::size_t r = 1, n = partopar.record_count(); r <= n; ++r)
    have.emplace(id_at(partopar, r, p_id), id_at(partopar, r, p_child));
  bool told = false;
  for (std::size_t r = 1, n = add->record_count(); r <= n; ++r) {
    // The pair enters the set as it is tested, so a link delivered twice is also added just once.
    if (!have.emplace(id_at(*add, r, a_id), id_at(*add, r, a_child)).second) continue;
    if (!told) env.ui.transient("Updating References...");
    told = true;
    xbase::copy_row_by_name(*add, r, partopar, partopar.append_blank());
  }
  // The delivery is emptied even if all its links were known. Unlike the book tables, no backup
  // copy is made.
  empty_table(env, "partopara");
}

// Replaces the paragraph texts of one writer in the library with delivered ones, matched by
// paragraph number. It acts when the delivery's first person opens with the expected title and the
// library's own paragraph 1 does not have it yet.
void fix_saint_text(common::Env& env, const MergeSettings& settings) {
  // Inert without both texts: an empty name or title would match everything.
  if (xbase::trim(settings.saint_name).empty() || xbase::trim(settings.saint_title).empty()) return;
  Table* add = add_on(env, "linkpara");
  if (rows_of(add) == 0) return;
  Table& person = env.session.use("person").table();
  // Zero means not found, here and in the searches below; the loops stop at the first hit.
  long long saint = 0;
  for (std::size_t r = 1, n = person.record_count(); r <= n && saint == 0; ++r)
    if (xbase::search_equal(person.get(r, "name").text(), settings.saint_name)) saint = id_at(person, r, field_of(person, "personid"));
  if (saint == 0) return;
  int a_par = field_of(*add, "par"), a_persona = field_of(*add, "persona"), a_text = field_of(*add, "partext");
  std::size_t start = 0;
  for (std::size_t r = 1, n = add->record_count(); r <= n && start == 0; ++r)
    if (id_at(*add, r, a_par) == 1 && id_at(*add, r, a_persona) == 1) start = r;
  if (start == 0 || !xbase::search_equal(add->get(start, a_text).text(), settings.saint_title)) return;
  Table& linkpar = env.session.use("linkpar").table();
  int l_pid = field_of(linkpar, "personid"), l_par = field_of(linkpar, "par"), l_text = field_of(linkpar, "partext");
  // Where a paragraph number occurs more than once for this person, emplace keeps the first row.
  std::unordered_map<long long, std::size_t> by_par;
  for (std::size_t r = 1, n = linkpar.record_count(); r <= n; ++r)
    if (id_at(linkpar, r, l_pid) == saint) by_par.emplace(id_at(linkpar, r, l_par), r);
  auto first = by_par.find(1);
  // Once the title is in place the work is done, so later starts with the same delivery stop here.
  if (first != by_par.end() && xbase::search_equal(linkpar.get(first->second, l_text).text(), settings.saint_title)) return;
  // The person's rows must stand together, since the loop ends at the first row of another one.
  // With 1, 2 and 3 delivered and just 1 and 3 in the library, 2 is passed over; no paragraph is
  // added.
  for (std::size_t r = start, n = add->record_count(); r <= n && id_at(*add, r, a_persona) == 1; ++r) {
    auto it = by_par.find(id_at(*add, r, a_par));
    if (it != by_par.end()) linkpar.put(it->second, l_text, add->get(r, a_text));
  }
}

void mark_classics_writers(common::Env& env) {
  Table& person = env.session.use("person").table();
  int pid = field_of(person, "personid");
  // These two fields may be absent, which shows as a negative index, and are then skipped. This
  // runs at each start, so put_if_changed spares rows that are already marked.
  int writer = person.field_index("writer"), classics = person.field_index("classics");
  for (std::size_t r = 1, n = person.record_count(); r <= n; ++r) {
    if (id_at(person, r, pid) < ids::kFirstClassicsWriter) continue;
    if (writer >= 0) put_if_changed(person, r, writer, Value("Y"));
    if (classics >= 0) put_if_changed(person, r, classics, Value("Y"));
  }
}

// One library table during the merge: its rows by id, its largest id, and how many rows it had
// before the merge. Matches look only at those earlier rows, so that two delivered rows that
// look alike (two sections without a title, two paragraphs numbered 0) never fall onto one
// row this merge has just made. The table is held for new ids from the read of its rows to the
// last row added, so that no other program adds rows with the same ids meanwhile.
struct Target {
  // Members are built in the order declared, so the hold is in place before the constructor reads
  // any row. It lasts as long as the Target, which in each merge step is to the end of the method.
  xbase::NewIdsHold hold;
  Table* t = nullptr;
  int id = -1;
  std::size_t before = 0;
  long long max = 0;
  std::unordered_map<long long, std::size_t> by_id;

  // Ids 3, 9 and 5 give a max of 9, so the first new row gets 10; an empty table starts at 1. If
  // an id occurs twice, by_id keeps its first row.
  Target(Table& table, std::string_view id_field) : hold(table), t(&table), id(field_of(table, id_field)) {
    before = table.record_count();
    for (std::size_t r = 1; r <= before; ++r) {
      long long v = id_at(table, r, id);
      by_id.emplace(v, r);
      max = std::max(max, v);
    }
  }
  // Returns the new id, not the record number; by_id gives the row. Apart from the id the row
  // stays blank until the caller fills it.
  long long add_row() {
    long long v = ++max;
    std::size_t r = t->append_blank();
    t->put(r, id, Value(v));
    by_id.emplace(v, r);
    return v;
  }
  // Copies an add-on row into the library row with that id; an id naming no row changes nothing.
  void copy_into(const Table& from, std::size_t recno, long long v) {
    // The copy goes by field name and so covers the id field too. Callers therefore write the
    // library id into the add-on row first; otherwise a 0 there would replace the id of the
    // library row.
    auto it = by_id.find(v);
    if (it != by_id.end()) xbase::copy_row_by_name(from, recno, *t, it->second);
  }
};

// Gives 0 for an unknown key, the same value the tables use for "no id yet".
template <typename Map, typename Key>
long long lookup(const Map& m, const Key& k) {
  auto it = m.find(k);
  return it == m.end() ? 0 : it->second;
}

// The pointers are set by checkup3. persona must be there, because persons uses it unchecked; the
// other three may be null, and their steps are then left out.
struct Merge {
  explicit Merge(common::Env& e) : env(e) {}
  common::Env& env;
  Table* persona = nullptr;
  Table* writingsa = nullptr;
  Table* sectionsa = nullptr;
  Table* linkpara = nullptr;
  // The keys are the delivery's own numbers, the values library ids.
  std::unordered_map<long long, long long> person_of;         // persona -> personid
  std::unordered_map<long long, long long> writing_of;        // writingsa -> writingid
  std::map<std::pair<long long, long long>, std::pair<long long, long long>> section_of;  // (sectionsa, writingsa) -> (sectionid, writingid)

  void persons() {
    Target lib(env.session.use("person").table(), "personid");
    int name = field_of(*lib.t, "name");
    int a_key = field_of(*persona, "persona"), a_id = field_of(*persona, "personid"), a_name = field_of(*persona, "name");
    for (std::size_t r = 1, n = persona->record_count(); r <= n; ++r) {
      std::string wanted = persona->get(r, a_name).text();
      long long id = 0;
      // Just the rows from before the merge are compared, and the first one of that name wins.
      for (std::size_t p = 1; p <= lib.before && id == 0; ++p)
        if (xbase::search_equal(lib.t->get(p, name).text(), wanted)) id = id_at(*lib.t, p, lib.id);
      if (id == 0) id = lib.add_row();
      persona->put(r, a_id, Value(id));
      // A person the library already had is overwritten with the delivered fields as well.
      lib.copy_into(*persona, r, id);
      person_of[id_at(*persona, r, a_key)] = id;
    }
  }

  void writings() {
    Target lib(env.session.use("writings").table(), "writingid");
    int title = field_of(*lib.t, "titleshort"), pid = field_of(*lib.t, "personid");
    int a_key = field_of(*writingsa, "writingsa"), a_persona = field_of(*writingsa, "persona");
    int a_id = field_of(*writingsa, "writingid"), a_pid = field_of(*writingsa, "personid");
    int a_title = field_of(*writingsa, "titleshort");
    for (std::size_t r = 1, n = writingsa->record_count(); r <= n; ++r) {
      // A delivered id other than 0 marks an update of that library writing, so no title search is
      // made for it.
      long long id = id_at(*writingsa, r, a_id);
      long long writer = id_at(*writingsa, r, a_pid);
      // A new writing takes its writer from the persons step even if the row names one itself. A
      // persona that was not delivered gives 0.
      if (id == 0 || writer == 0) {
        writer = lookup(person_of, id_at(*writingsa, r, a_persona));
        writingsa->put(r, a_pid, Value(writer));
      }
      if (id == 0) {
        std::string wanted = writingsa->get(r, a_title).text();
        for (std::size_t w = 1; w <= lib.before && id == 0; ++w)
          if (id_at(*lib.t, w, pid) == writer && xbase::search_equal(lib.t->get(w, title).text(), wanted))
            id = id_at(*lib.t, w, lib.id);
        if (id == 0) id = lib.add_row();
        writingsa->put(r, a_id, Value(id));
      }
      lib.copy_into(*writingsa, r, id);
      writing_of[id_at(*writingsa, r, a_key)] = id;
    }
  }

  void sections() {
    Target lib(env.session.use("sections").table(), "sectionid");
    int wid = field_of(*lib.t, "writingid"), title = field_of(*lib.t, "subtitle1");
    std::unordered_map<long long, std::vector<std::size_t>> of_writing;
    // Grouping the earlier sections by writing keeps the title search below within one writing.
    for (std::size_t r = 1; r <= lib.before; ++r) of_writing[id_at(*lib.t, r, wid)].push_back(r);
    int a_key = field_of(*sectionsa, "sectionsa"), a_wkey = field_of(*sectionsa, "writingsa");
    int a_id = field_of(*sectionsa, "sectionid"), a_wid = field_of(*sectionsa, "writingid");
    int a_title = field_of(*sectionsa, "subtitle1");
    for (std::size_t r = 1, n = sectionsa->record_count(); r <= n; ++r) {
      // The delivered writing's library id, when the delivery has that writing; an update of a
      // section delivered without its writing keeps the writing it names itself.
      auto w = writing_of.find(id_at(*sectionsa, r, a_wkey));
      if (w != writing_of.end()) sectionsa->put(r, a_wid, Value(w->second));
      // Read after the put above, so that it is the library's writing id where the delivery has
      // the writing.
      long long writing = id_at(*sectionsa, r, a_wid);
      long long id = id_at(*sectionsa, r, a_id);
      if (id == 0) {
        std::string wanted = sectionsa->get(r, a_title).text();
        auto it = of_writing.find(writing);
        if (it != of_writing.end())
          for (std::size_t s : it->second)
            if (xbase::search_equal(lib.t->get(s, title).text(), wanted)) {
              id = id_at(*lib.t, s, lib.id);
              break;
            }
        if (id == 0) id = lib.add_row();
        sectionsa->put(r, a_id, Value(id));
      }
      lib.copy_into(*sectionsa, r, id);
      // Both delivery numbers form the key: section 1 of writing 2 and section 1 of writing 3 are
      // different entries. The library's writing id goes along for the paragraphs.
      section_of[{id_at(*sectionsa, r, a_key), id_at(*sectionsa, r, a_wkey)}] = {id, writing};
    }
  }

  void paragraphs() {
    Target lib(env.session.use("linkpar").table(), "linkparid");
    int sec = field_of(*lib.t, "sectionid"), par = field_of(*lib.t, "par");
    int a_skey = field_of(*linkpara, "sectionsa"), a_wkey = field_of(*linkpara, "writingsa");
    int a_pkey = field_of(*linkpara, "persona");
    int a_id = field_of(*linkpara, "linkparid"), a_sec = field_of(*linkpara, "sectionid");
    int a_wid = field_of(*linkpara, "writingid"), a_pid = field_of(*linkpara, "personid");
    int a_par = field_of(*linkpara, "par");
    std::map<std::pair<long long, long long>, std::size_t> by_place;  // (sectionid, par) of the earlier rows
    bool need_places = false;
    // The place index is needed just for paragraphs without an id, so a delivery made up of
    // updates skips building it.
    for (std::size_t r = 1, n = linkpara->record_count(); r <= n && !need_places; ++r) need_places = id_at(*linkpara, r, a_id) == 0;
    if (need_places)
      for (std::size_t r = 1; r <= lib.before; ++r) by_place.emplace(std::make_pair(id_at(*lib.t, r, sec), id_at(*lib.t, r, par)), r);

    for (std::size_t r = 1, n = linkpara->record_count(); r <= n; ++r) {
      long long skey = id_at(*linkpara, r, a_skey), wkey = id_at(*linkpara, r, a_wkey);
      // A section id that came with the row is kept; otherwise the sections step must have entered
      // the pair.
      if (id_at(*linkpara, r, a_sec) == 0) {
        auto it = section_of.find({skey, wkey});
        if (it != section_of.end()) {
          linkpara->put(r, a_sec, Value(it->second.first));
          linkpara->put(r, a_wid, Value(it->second.second));
        }
      }
      long long id = id_at(*linkpara, r, a_id);
      if (id == 0) {
        // By now the row has its library section, so section 40 with paragraph 3 finds an earlier
        // row at that place. by_place is not extended in this loop, so a second new paragraph at
        // the same place gets its own row.
        auto it = by_place.find({id_at(*linkpara, r, a_sec), id_at(*linkpara, r, a_par)});
        id = it != by_place.end() ? id_at(*lib.t, it->second, lib.id) : lib.add_row();
        linkpara->put(r, a_id, Value(id));
      }
      auto p = person_of.find(id_at(*linkpara, r, a_pkey));
      if (p != person_of.end()) linkpara->put(r, a_pid, Value(p->second));
      // Covers paragraphs whose section was not in the delivery: the writing is then looked up
      // directly and stays 0 if it is not there either.
      if (id_at(*linkpara, r, a_wid) == 0) linkpara->put(r, a_wid, Value(lookup(writing_of, wkey)));
      // This comes last because it copies the whole row, with all the ids filled in above.
      lib.copy_into(*linkpara, r, id);
    }
  }

  // Delivery-specific correction: the first writing of one online text library delivery has its
  // paragraph 1 moved into its first section.
  void first_paragraph_correction(const std::string& prefix) {
    // This also covers a missing table, as rows_of gives 0 for null. The delivery is recognised by
    // the link in its first row.
    if (rows_of(linkpara) == 0) return;
    if (!xbase::search_equal(linkpara->get(1, "link1").text(), prefix + "/IXT/ENG0026/__P1.HTM")) return;
    long long writing = lookup(writing_of, id_at(*linkpara, 1, field_of(*linkpara, "writingsa")));
    if (writing == 0) return;
    Table& sections = env.session.use("sections").table();
    // The first section in table order is taken, whatever its title.
    std::size_t first = xbase::first_row_with(sections, "writingid", writing);
    if (first == 0) return;
    long long section = id_at(sections, first, field_of(sections, "sectionid"));
    Table& linkpar = env.session.use("linkpar").table();
    int wid = field_of(linkpar, "writingid"), par = field_of(linkpar, "par");
    for (std::size_t r = 1, n = linkpar.record_count(); r <= n; ++r)
      if (id_at(linkpar, r, wid) == writing && id_at(linkpar, r, par) == 1) {
        // Just the first paragraph numbered 1 is moved; the search ends with it.
        put_if_changed(linkpar, r, "sectionid", Value(section));
        return;
      }
  }

  // Delivery-specific correction: one online text library delivery brings, as its fifth
  // writing, a book the library already has, whose paragraphs belong in that book's sections.
  void fifth_writing_correction(const std::string& prefix) {
    if (!writingsa || writingsa->record_count() < 5) return;
    // The link field is optional; without it the delivery cannot be the one meant.
    int a_link = writingsa->field_index("link");
    if (a_link < 0 || !xbase::search_equal(writingsa->get(5, a_link).text(), prefix + "/IXT/ESL0237/__P1.HTM")) return;
    auto& s = env.session;
    Table& writings = s.use("writings").table();
    int w_id = field_of(writings, "writingid"), w_title = field_of(writings, "titleshort");
    std::string wanted = writingsa->get(5, field_of(*writingsa, "titleshort")).text();
    long long writing = 0;
    // The short title alone decides here, not the writer, and the first such writing in table
    // order is used.
    for (std::size_t r = 1, n = writings.record_count(); r <= n && writing == 0; ++r)
      if (xbase::search_equal(writings.get(r, w_title).text(), wanted)) writing = id_at(writings, r, w_id);
    if (writing == 0) return;
    long long wkey = id_at(*writingsa, 5, field_of(*writingsa, "writingsa"));
    int a_pkey = writingsa->field_index("persona");
    long long pkey = a_pkey >= 0 ? id_at(*writingsa, 5, a_pkey) : 0;

    // The add-on section of that add-on writing (its first one).
    std::size_t own = 0;
    // The indexes stay -1 without a sectionsa table, and the code below reads them only where
    // sectionsa or own shows there is one.
    int as_key = -1, as_wkey = -1, as_id = -1, as_wid = -1, as_title = -1;
    if (sectionsa) {
      as_key = field_of(*sectionsa, "sectionsa"), as_wkey = field_of(*sectionsa, "writingsa");
      as_id = field_of(*sectionsa, "sectionid"), as_wid = field_of(*sectionsa, "writingid");
      as_title = field_of(*sectionsa, "subtitle1");
      for (std::size_t r = 1, n = sectionsa->record_count(); r <= n && own == 0; ++r)
        if (id_at(*sectionsa, r, as_wkey) == wkey) own = r;
    }

    Target sections(s.use("sections").table(), "sectionid");
    int s_wid = field_of(*sections.t, "writingid"), s_title = field_of(*sections.t, "subtitle1");
    std::size_t first = xbase::first_row_with(*sections.t, "writingid", writing);
    // A book without a section gets one, filled from the delivered section if there is any. The
    // two ids are written after the copy because the copy has overwritten them.
    if (first == 0) {
      long long id = sections.add_row();
      first = sections.by_id[id];
      if (own) xbase::copy_row_by_name(*sectionsa, own, *sections.t, first);
      sections.t->put(first, sections.id, Value(id));
      sections.t->put(first, s_wid, Value(writing));
      if (own) {
        sectionsa->put(own, as_wid, Value(writing));
        sectionsa->put(own, as_id, Value(id));
      }
    }
    long long first_id = id_at(*sections.t, first, sections.id);

    Target linkpar(s.use("linkpar").table(), "linkparid");
    Table& lp = *linkpar.t;
    int l_sec = field_of(lp, "sectionid"), l_wid = field_of(lp, "writingid"), l_pid = field_of(lp, "personid");
    int l_par = field_of(lp, "par"), l_text = field_of(lp, "partext");
    // The paragraphs now in the first section are cut loose, not deleted: their writing, section
    // and person become 0. This must come before by_par is built, which then no longer finds them.
    for (std::size_t r = 1, n = lp.record_count(); r <= n; ++r)
      if (id_at(lp, r, l_sec) == first_id)
        for (int f : {l_wid, l_sec, l_pid}) put_if_changed(lp, r, f, Value(0));
    if (own) sectionsa->put(own, as_id, Value(first_id));

    int al_skey = -1, al_wkey = -1, al_pkey = -1, al_sec = -1, al_wid = -1;
    if (linkpara) {
      al_skey = field_of(*linkpara, "sectionsa"), al_wkey = field_of(*linkpara, "writingsa");
      al_pkey = linkpara->field_index("persona");
      al_sec = field_of(*linkpara, "sectionid"), al_wid = field_of(*linkpara, "writingid");
    }
    // Each library section of the writing takes the first add-on section of that title not taken
    // yet, so that two delivered sections with one title never fall onto one section.
    if (sectionsa) {
      std::set<std::size_t> taken;
      for (std::size_t r = 1, n = sections.t->record_count(); r <= n; ++r) {
        if (id_at(*sections.t, r, s_wid) != writing) continue;
        for (std::size_t a = 1, m = sectionsa->record_count(); a <= m; ++a) {
          // Of two delivered sections titled "Preface", the first library section of that title
          // takes the first and the next library section takes the second.
          if (taken.count(a) || id_at(*sectionsa, a, as_wid) != writing) continue;
          if (!xbase::search_equal(sections.t->get(r, s_title).text(), sectionsa->get(a, as_title).text())) continue;
          taken.insert(a);
          long long sid = id_at(*sections.t, r, sections.id);
          sectionsa->put(a, as_id, Value(sid));
          // The delivered paragraphs of that section are pointed at the library section. They are
          // matched by section and writing number, and by persona too when both tables have that
          // field.
          if (linkpara)
            for (std::size_t l = 1, k = linkpara->record_count(); l <= k; ++l)
              if (id_at(*linkpara, l, al_wkey) == id_at(*sectionsa, a, as_wkey) &&
                  id_at(*linkpara, l, al_skey) == id_at(*sectionsa, a, as_key) &&
                  (al_pkey < 0 || a_pkey < 0 || id_at(*linkpara, l, al_pkey) == pkey)) {
                linkpara->put(l, al_sec, Value(sid));
                linkpara->put(l, al_wid, Value(writing));
              }
          break;
        }
      }
      // Written after the title pass, so it has no say in which sections that pass considered.
      if (own) sectionsa->put(own, as_wid, Value(writing));
    }

    if (!linkpara) return;
    // The writing's paragraphs by number, in table order; each takes one delivered row at most,
    // so that rows numbered alike in different sections keep a paragraph each.
    std::map<long long, std::vector<std::size_t>> by_par;
    for (std::size_t r = 1, n = lp.record_count(); r <= n; ++r)
      if (id_at(lp, r, l_wid) == writing) by_par[id_at(lp, r, l_par)].push_back(r);
    std::map<long long, std::size_t> used;
    int al_id = field_of(*linkpara, "linkparid"), al_pid = field_of(*linkpara, "personid");
    int al_par = field_of(*linkpara, "par"), al_text = field_of(*linkpara, "partext");
    std::size_t start = 0;
    for (std::size_t r = 1, n = linkpara->record_count(); r <= n && start == 0; ++r)
      if (id_at(*linkpara, r, al_wkey) == wkey) start = r;
    if (start == 0) return;
    // The writing's delivered rows must stand together, since the first row of another writing
    // ends the loop.
    for (std::size_t r = start, n = linkpara->record_count(); r <= n && id_at(*linkpara, r, al_wkey) == wkey; ++r) {
      long long par = id_at(*linkpara, r, al_par);
      auto it = by_par.find(par);
      // Starts at 0 for a number not met before. If library rows 12 and 90 are both numbered 3,
      // the first delivered 3 takes row 12, the second row 90, and a third gets a new row.
      std::size_t& next = used[par];
      if (it != by_par.end() && next < it->second.size()) {
        std::size_t row = it->second[next++];
        // An existing paragraph keeps its id and its other fields; just the text and the three
        // owners change.
        lp.put(row, l_text, linkpara->get(r, al_text));
        lp.put(row, l_sec, linkpara->get(r, al_sec));
        lp.put(row, l_wid, linkpara->get(r, al_wid));
        lp.put(row, l_pid, linkpara->get(r, al_pid));
      } else {
        long long id = linkpar.add_row();
        std::size_t row = linkpar.by_id[id];
        xbase::copy_row_by_name(*linkpara, r, lp, row);
        // The copy brought the delivered row's linkparid along, so the new id has to be written
        // again.
        lp.put(row, linkpar.id, Value(id));
        linkpara->put(r, al_id, Value(id));
      }
    }
  }
};

void backup_and_empty(common::Env& env, std::string_view add, std::string_view backup) {
  if (!table_exists(env, add)) return;
  auto& s = env.session;
  Table& t = s.use(add).table();
  // The backup is closed first because the copy writes to its file. Emptying comes after the copy,
  // so the rows exist in one place at least.
  xbase::close_if_open(s, backup);
  t.copy_to(xbase::find_file(s.folder(), std::string(backup) + ".dbf"));
  empty_table(env, add);
}

}  // namespace

// The list is read into rows_ here, so the dialog does not depend on checkit staying open.
NewBooksDialog::NewBooksDialog(common::Env& env) : env_(env) {
  Table& checkit = env.session.use("checkit").table();
  for (std::size_t r = 1, n = checkit.record_count(); r <= n; ++r)
    rows_.push_back({xbase::rtrim(checkit.get(r, "writer").text()), xbase::rtrim(checkit.get(r, "title").text())});
}

void NewBooksDialog::add() {
  // Closes the whole session's tables, so a Table pointer fetched before the dialog must not be
  // used after it.
  env_.session.close_all();
  release();
}

void build_checkit(common::Env& env) {
  auto& s = env.session;
  // Lists just the writings that have no library id yet; updates of known writings are merged
  // without being shown.
  xbase::Query::from(s.use("writingsa"))
      .where([](const xbase::Row& r) { return r.id("writingsa.writingid") == 0; })
      .join(s.use("persona"), "persona")
      .select({xbase::as("persona.father1", "writer"), xbase::as("writingsa.titleshort", "title")})
      .into_table(s, "checkit");
}

void gtest(common::Env& env) {
  build_checkit(env);
  NewBooksDialog dialog(env);
  env.ui.run_modal(dialog);
  if (!dialog.released()) dialog.add();  // the window closed some other way: as Add does
}

void checkup3(common::Env& env, const MergeSettings& settings) {
  // Delivered persons alone decide whether books are waiting; rows in the other add-on tables do
  // not bring up the question.
  bool pending = rows_of(add_on(env, "persona")) > 0;
  // References of a delivery wait for its books: declining the books keeps them for the next
  // start instead of linking paragraphs the library does not have.
  if (!pending) merge_references(env);
  fix_saint_text(env, settings);
  mark_classics_writers(env);
  if (!pending) return;

  auto answer = env.ui.message("Updates Found", "Would you like to add new books now?", platform::Buttons::YesNo,
                               platform::Icon::Question, platform::DefaultButton::Second);
  // No leaves the add-on tables filled, so the question comes again at the next start.
  if (answer != platform::Answer::Yes) return;
  gtest(env);
  // The call above was skipped because books were waiting; now that they are accepted, their
  // references go in too.
  merge_references(env);
  env.ui.transient("Adding new books");

  Merge m(env);
  // Fetched only now, since closing the dialog through add has closed all the tables.
  m.persona = add_on(env, "persona");
  m.writingsa = add_on(env, "writingsa");
  m.sectionsa = add_on(env, "sectionsa");
  m.linkpara = add_on(env, "linkpara");
  m.persons();
  if (m.writingsa) m.writings();
  if (m.sectionsa) m.sections();
  if (m.linkpara) m.paragraphs();
  std::string textlib = env.site_prefix("textlibrary");
  // Both corrections know their delivery by a link that begins with this prefix. They come after
  // the four steps because they rely on writing_of and on ids already written to the add-on rows.
  if (!textlib.empty()) {
    m.first_paragraph_correction(textlib);
    m.fifth_writing_correction(textlib);
  }

  backup_and_empty(env, "linkpara", "linkparab");
  backup_and_empty(env, "sectionsa", "sectionsab");
  backup_and_empty(env, "writingsa", "writingsab");
  // persona goes last because its rows are what marks a merge as waiting: if the program stops
  // before this, the next start asks again.
  backup_and_empty(env, "persona", "personab");
  env.ui.transient("New books added");
}

}  // namespace tessarine::startup
