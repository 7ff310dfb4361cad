// What the navigator's entry needs before its first report: the preference "Link opens new
// tab" in the public state, since no other front end has declared it.
#pragma once

#include "common/env.h"

namespace tessarine::navigator {

// Declares the public variables and sets mnewtab from prefs.newtab (false without a row 1).
void prepare_navigator_state(common::Env& env);

}  // namespace tessarine::navigator
