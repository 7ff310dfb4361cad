// The papal documents of one pontificate: fourteen import routines (tsvq3_...) on the shared
// import road with the papal page processor, each with its year and the fix-ups of its page,
// most of them stripping the tags that the page left in the packed paragraphs; tsvq3_splendor
// rebuilds its writing's paragraphs on the first run and links their scripture references; and
// tsvq3_all, which runs the fourteen under a progress window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/env.h"
#include "import/paragraph_merge.h"
#include "import/routines.h"

namespace tessarine::import {

inline constexpr const char* kPapalBook = "POPE";

struct PapalDocument {
  const char* name;
  long long year;
  std::vector<FixUp> fixups;
  // Work on the packed rows before they are numbered and stamped (a tag strip, one edit).
  std::function<void(common::Env&)> after_pack;
};

// The fourteen documents in the order tsvq3_all runs them.
const std::vector<PapalDocument>& papal_documents();
bool run_papal_document(common::Env& env, const PapalDocument& doc);

// Removes the tags left in a text: from the first "<" through the first ">" while that ">"
// stands after that "<"; a lone "<", or a ">" before the first "<", ends it there. At most
// `limit` tags go.
std::string strip_leftover_tags(std::string text, int limit = -1);
// The tag strip over ff's rows that hold a "<" (partext and f1).
void strip_ff_tags(common::Env& env);

// The writing tsvq3_splendor rebuilds, and the paragraph that tells the library's first state
// (the paragraph still belongs to the writing) from the state after the rebuild.
inline constexpr long long kSplendorWriting = 1070;
inline constexpr long long kSplendorMarkParagraph = 410552;

// The scripture-reference linker that tsvq3_splendor runs over the rebuilt paragraphs of its
// writing; the program sets it where the linker is linked in. Nothing runs while it is empty.
extern std::function<void(common::Env&, long long writingid)> splendor_linker;

// The rebuild step of tsvq3_splendor in place of the merge (ff packed, numbered and stamped).
bool splendor_merge(common::Env& env, long long sectionid);

bool tsvq3_100anniv(common::Env& env);
bool tsvq3_20anniv(common::Env& env);
bool tsvq3_be_one(common::Env& env);
bool tsvq3_ecclesia(common::Env& env);
bool tsvq3_faith_reason(common::Env& env);
bool tsvq3_gospel_life(common::Env& env);
bool tsvq3_human_work(common::Env& env);
bool tsvq3_lord_giver(common::Env& env);
bool tsvq3_mary(common::Env& env);
bool tsvq3_mercy(common::Env& env);
bool tsvq3_missionary(common::Env& env);
bool tsvq3_redemption(common::Env& env);
bool tsvq3_slavorum(common::Env& env);
bool tsvq3_splendor(common::Env& env);

// Runs every papal routine through vq3enc, the bar showing the share done after each. True
// when every routine succeeded.
bool tsvq3_all(common::Env& env);

void register_papal_routines(RoutineRegistry& registry);

}  // namespace tessarine::import
