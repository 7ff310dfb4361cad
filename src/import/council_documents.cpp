/*
 * Turns a table of council documents, each a name with the layout fix-ups of its page, into import
 * routines. A named routine looks its entry up by name, while the batch and the registry walk the
 * table itself; all three ways end in the same import call, which varies only the name and the
 * fix-ups. The table's order is therefore the batch's order. The registered routines keep
 * references into the table, so it has to live unchanged until the program ends.
 */
#include "import/council_documents.h"

#include <stdexcept>

#include "import/fetchers.h"
#include "import/page_processors.h"
#include "platform/progress.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace {

// Joins in list order, then the two records after the last join dropped: the layout every
// council page but one shares.
std::vector<FixUp> joins_then_drop(std::initializer_list<std::pair<std::size_t, std::size_t>> joins) {
  // For {4, 8} and {56, 61} the result is join(4, 8), join(56, 61), drop_two_after(61). The drop
  // takes its place from the last pair, so the order of the pairs matters and the list must hold
  // at least one.
  std::vector<FixUp> out;
  for (auto [first, last] : joins) out.push_back(FixUp::join(first, last));
  out.push_back(FixUp::drop_two_after(joins.end()[-1].second));
  return out;
}

const CouncilDocument& document(const char* name) {
  // Names are compared without regard to case, and the result refers to the table's own element. A
  // name the table lacks is a mistake in the program, not in the data, hence an exception instead
  // of a false result.
  for (const CouncilDocument& d : council_documents())
    if (xbase::iequal(d.name, name)) return d;
  throw std::logic_error(std::string("no council document ") + name);
}

bool run(common::Env& env, const char* name) { return run_council_document(env, document(name)); }

}  // namespace

const std::vector<CouncilDocument>& council_documents() {
  // Built once, on the first call. A row added here reaches the batch and the registry without
  // further code; only a function of its own name has to be written by hand.
  static const std::vector<CouncilDocument> docs = {
      {"tschristus_dom", joins_then_drop({{4, 10}, {203, 208}})},
      {"tslumen_gen", joins_then_drop({{4, 8}, {722, 727}})},
      {"tsinter_mirif", joins_then_drop({{4, 8}, {56, 61}})},
      {"tsorient_eccle", joins_then_drop({{4, 9}, {95, 100}})},
      {"tsunit_red", joins_then_drop({{4, 5}, {139, 144}})},
      {"tsgrav_ed", joins_then_drop({{4, 8}, {93, 98}})},
      {"tsapost_act", joins_then_drop({{4, 8}, {206, 211}})},
      // The liturgy page ends in an appendix: everything from its first record goes.
      {"tssacro_conc", {FixUp::join(4, 8), FixUp::join(9, 10), FixUp::cut(322)}},
      {"tspresb_ord",
       joins_then_drop({{4, 8}, {21, 22}, {38, 39}, {53, 54}, {62, 63}, {75, 76}, {89, 90}, {271, 276}})},
      {"tsad_gentes", joins_then_drop({{4, 7}, {178, 183}})},
      {"tsgaud_et_spes", joins_then_drop({{4, 10},
                                          {151, 152},
                                          {219, 220},
                                          {230, 231},
                                          {247, 248},
                                          {269, 270},
                                          {278, 279},
                                          {332, 333},
                                          {352, 353},
                                          {570, 575}})},
      {"tsnostra_aet", joins_then_drop({{2, 3}, {5, 10}, {46, 51}})},
      {"tsopt_tot", joins_then_drop({{4, 8}, {72, 77}})},
      {"tsdig_humana", joins_then_drop({{4, 10}, {96, 101}})},
      {"tsperf_car", joins_then_drop({{4, 9}, {81, 86}})},
      {"tsdei_verbum", joins_then_drop({{4, 10}, {133, 138}})},
  };
  return docs;
}

bool run_council_document(common::Env& env, const CouncilDocument& doc) {
  DocumentImport road{doc.name, tshtmlproc, doc.fixups, nullptr, kCouncilBook, kCouncilYear, nullptr};
  return import_document(env, road);
}

bool tslumen_gen(common::Env& env) { return run(env, "tslumen_gen"); }
bool tschristus_dom(common::Env& env) { return run(env, "tschristus_dom"); }
bool tsinter_mirif(common::Env& env) { return run(env, "tsinter_mirif"); }
bool tsorient_eccle(common::Env& env) { return run(env, "tsorient_eccle"); }
bool tsunit_red(common::Env& env) { return run(env, "tsunit_red"); }
bool tsgrav_ed(common::Env& env) { return run(env, "tsgrav_ed"); }
bool tsapost_act(common::Env& env) { return run(env, "tsapost_act"); }
bool tssacro_conc(common::Env& env) { return run(env, "tssacro_conc"); }
bool tspresb_ord(common::Env& env) { return run(env, "tspresb_ord"); }
bool tsad_gentes(common::Env& env) { return run(env, "tsad_gentes"); }
bool tsgaud_et_spes(common::Env& env) { return run(env, "tsgaud_et_spes"); }
bool tsnostra_aet(common::Env& env) { return run(env, "tsnostra_aet"); }
bool tsopt_tot(common::Env& env) { return run(env, "tsopt_tot"); }
bool tsdig_humana(common::Env& env) { return run(env, "tsdig_humana"); }
bool tsperf_car(common::Env& env) { return run(env, "tsperf_car"); }
bool tsdei_verbum(common::Env& env) { return run(env, "tsdei_verbum"); }

bool tsv2all(common::Env& env) {
  const auto& docs = council_documents();
  // The index is not range-checked: it counts from 0 and must stay below the size given to
  // run_batch.
  auto v2doc = [&](std::size_t i) { return run_council_document(env, docs[i]); };
  return run_batch(env, docs.size(), v2doc);
}

void register_council_routines(RoutineRegistry& registry) {
  // The loop variable must stay a reference: the stored routine captures the table's element
  // through it. Looping by value would leave each routine with a reference to a copy that is gone.
  for (const CouncilDocument& d : council_documents())
    registry.add(d.name, [&d](common::Env& env) { return run_council_document(env, d); },
                 "Council document: fetches its writing's page, fixes its layout up and merges its paragraphs");
  registry.add("tsv2all", tsv2all, "Batch: runs the sixteen council-document imports in turn");
}

}  // namespace tessarine::import
