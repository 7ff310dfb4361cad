// Two encyclicals whose paragraphs the library already holds as a skeleton: tcspe_salvi and
// tcdeus_caritas fetch the publisher's page, cut its furniture away and write the new texts into
// the writing's paragraphs of the same number. They never append a paragraph: a paragraph the
// library lacks stays only in the saved copy of ff.
#pragma once

#include <string>

#include "common/env.h"
#include "import/routines.h"

namespace tessarine::import {

inline constexpr long long kEncyclicalYear = 2008;

struct EncyclicalSettings {
  // The publisher's contact address that opens the footer of the second encyclical's page.
  std::string contact_email = "webmaster@publisher.example";
};
// The settings the two routines read; the program (or a test) may change them.
EncyclicalSettings& encyclical_settings();

bool tcspe_salvi(common::Env& env);
bool tcdeus_caritas(common::Env& env);

void register_encyclical_routines(RoutineRegistry& registry);

}  // namespace tessarine::import
