// The council documents: one import routine per document, each fetching its writing's page from
// the publisher, fixing the page's layout up (joins of the heading records, the two records
// after the last join dropped) and merging the paragraphs into the library; and tsv2all, which
// runs all sixteen under a progress window.
#pragma once

#include <string>
#include <vector>

#include "common/env.h"
#include "import/paragraph_merge.h"
#include "import/routines.h"

namespace tessarine::import {

// Every council document is filed under this book code and year.
inline constexpr const char* kCouncilBook = "CN";
inline constexpr long long kCouncilYear = 1962;

struct CouncilDocument {
  const char* name;
  std::vector<FixUp> fixups;
};

// The sixteen documents in the order tsv2all runs them.
const std::vector<CouncilDocument>& council_documents();

// Runs the document's import on the road every council document shares.
bool run_council_document(common::Env& env, const CouncilDocument& doc);

bool tslumen_gen(common::Env& env);
bool tschristus_dom(common::Env& env);
bool tsinter_mirif(common::Env& env);
bool tsorient_eccle(common::Env& env);
bool tsunit_red(common::Env& env);
bool tsgrav_ed(common::Env& env);
bool tsapost_act(common::Env& env);
bool tssacro_conc(common::Env& env);
bool tspresb_ord(common::Env& env);
bool tsad_gentes(common::Env& env);
bool tsgaud_et_spes(common::Env& env);
bool tsnostra_aet(common::Env& env);
bool tsopt_tot(common::Env& env);
bool tsdig_humana(common::Env& env);
bool tsperf_car(common::Env& env);
bool tsdei_verbum(common::Env& env);

// Runs every council routine through v2doc, the bar showing the share done after each. A page
// that ends the program ends the batch too. True when every routine succeeded.
bool tsv2all(common::Env& env);

// Adds the council routines and tsv2all to a registry.
void register_council_routines(RoutineRegistry& registry);

}  // namespace tessarine::import
