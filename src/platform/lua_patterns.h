// The string library's pattern functions (string.find, string.match, string.gmatch and
// string.gsub) as the page engine gives them to templates: the same patterns, results and
// error messages as Lua's own, but with a matcher that counts its steps. Lua's own matcher
// runs inside one call, where the engine's count of instructions cannot see it, and a pattern
// that backtracks badly ("a*a*a*...c" over a run of a's) takes minutes in it; here every so
// many steps are charged to the run's budget, which stops it as it stops a loop.
#pragma once

#include <cstdint>

struct lua_State;

namespace tessarine::platform {

// Called with the steps the matcher has taken since the last call; it returns to go on, or
// raises a Lua error (lua_error) to stop the match. `data` is what install_counted_patterns got.
using ChargeSteps = void (*)(lua_State* L, void* data, std::uint64_t steps);

// Replaces find, match, gmatch and gsub in the table on top of the stack (the string library's
// table, which is also what strings index as methods).
void install_counted_patterns(lua_State* L, ChargeSteps charge, void* data);

}  // namespace tessarine::platform
