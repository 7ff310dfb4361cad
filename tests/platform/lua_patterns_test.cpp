// The page engine's pattern functions against Lua's own: the same results and the same errors
// for every case, and a step count that a budget can stop.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lua_patterns.h"

namespace tessarine::platform {
namespace {

// Runs the cases in a state with Lua's own string library, or with ours in its place, and
// gives one line per case: its results or its error.
const char* kCases = R"lua(
local out = {}
local function show(...)
  local n, parts = select('#', ...), {}
  for i = 1, n do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) == 'string' and string.format('%q', v) or tostring(v)
  end
  return table.concat(parts, ' ')
end
local function all(it)
  local got = {}
  for a, b, c in it do got[#got + 1] = show(a, b, c) end
  return table.concat(got, ' | ')
end
local function case(name, f, ...)
  local r = table.pack(pcall(f, ...))
  out[#out + 1] = name .. ': ' .. show(table.unpack(r, 1, r.n))
end

local cases = {
  {'hello world', 'o w'}, {'hello', 'l+'}, {'hello', '^h'}, {'hello', '^e'}, {'hello', 'o$'}, {'a$b', '$b'},
  {'hello', '(h)(e)(l+)'}, {'hello', '()ll()'}, {'THE (quick) fox', '%((%a+)%)'}, {'f(a(b)c)d', '%b()'},
  {'THE (quick) fox', '%f[%a]%a+'}, {'hello hello', '(h%a+) %1'}, {'key = value', '(%w+)%s*=%s*(%w+)'},
  {'x]', '[%]]'}, {']', '[]]'}, {'a-b', '[a-]+'}, {'abc', '[^a]+'}, {'a.b', '%.'}, {'aaa', 'a-b'},
  {'aaab', 'a-b'}, {'', '.*'}, {'abc', '.-'}, {'abc', 'a?b?c?d?'}, {'a\0b', '\0'}, {'a\0b', '%z'},
  {'a1 B2_c3', '[%w_]+'}, {'Ab9 \t\n.,', '[%u%d%s%p]+'}, {'x=1, y=22', '%a=(%d+)', 6}, {'hello', 'l', -2},
  {'hello', 'l', 10}, {'hello', 'l', 0}, {'hello', 'l', -100}, {'a.b', '.', 1, true}, {'a+b', '+', 1, true},
  {'hello', ''}, {'hello', '', 6}, {'hello', '', 7}, {'<a href="x">y</a>', '<a href="([^"]*)">(.-)</a>'},
  {'  trim me  ', '^%s*(.-)%s*$'}, {'[[x]]', '%[%[(.-)%]%]'}, {'2027-01-03', '(%d+)-(%d+)-(%d+)'},
  {'THE END', '%f[%w]%w+$'}, {'caf\xe9', '%a+'}, {'\xff\x80', '[\x80-\xff]+'}, {'aXb', '%x'},
  -- errors
  {'abc', '%'}, {'abc', '[a'}, {'abc', '[^'}, {'abc', '('}, {'abc', ')'}, {'abc', '%1'}, {'abc', '(a)%2'},
  {'abc', '%b'}, {'abc', '%bx'}, {'abc', '%f'}, {'abc', '%fa'}, {'abc', '(()'}, {'abc', '%0'},
  {string.rep('a', 40), string.rep('(', 33) .. 'a' .. string.rep(')', 33)},
  {string.rep('a', 250), string.rep('a?', 250)},
  {nil, 'a'}, {'abc', nil}, {'abc', 'b', 'x'}, {{}, 'a'},
}
for i, c in ipairs(cases) do
  local s, p, a, b = c[1], c[2], c[3], c[4]
  case(i .. ' find', string.find, s, p, a, b)
  case(i .. ' match', string.match, s, p, a)
  case(i .. ' method', function() return s:match(p) end)
  case(i .. ' gmatch', function() return all(string.gmatch(s, p, a)) end)
  case(i .. ' gsub', string.gsub, s, p, '<%0>')
end

local subs = {
  {'hello world', 'o', '0'}, {'hello world', '(o)', '[%1]'}, {'hello', '', '-'}, {'hello world', '%w+', '%0 %0', 1},
  {'abc', '%w', '%2'}, {'abc', '%w', '%x'}, {'abc', '%w', '100%%'}, {'abc', '%w', {a = '1', b = true}},
  {'abc', '%w', {a = '1', c = 3}}, {'abc', '%w', function(c) return c:upper() end},
  {'abc', '%w', function(c) if c == 'b' then return false end return c .. c end}, {'abc', '^a', 'x'},
  {'hello', 'l*', 'x'}, {'abc', '()', '%1'}, {'abc', 'b', 5}, {'abc', 'b', nil}, {'abc', 'b', 'x', 0},
  {'abc', '.', 'x', -1}, {'a,b,,c', '([^,]*)', '[%1]'}, {'abc', '(b)', {b = {}}},
  {'x = 1', '(%w+) = (%w+)', '%2 = %1'}, {'abc', '%w', function() return {} end},
}
for i, c in ipairs(subs) do case('sub ' .. i, string.gsub, c[1], c[2], c[3], c[4]) end

-- Patterns and subjects drawn at random from a small alphabet, short enough that no pattern
-- takes long in either matcher.
math.randomseed(20270103)
local atoms = {'a', 'b', '.', '%a', '%d', '[ab]', '[^a]', '[a-c]', '%s', '(', ')', '()', '%1', '%b()', '%f[%a]',
               '*', '+', '-', '?', '^', '$', '%', '[', ']', '1', '(a', 'b)'}
local letters = {'a', 'b', 'c', '1', ' ', '(', ')', 'A'}
for i = 1, 20000 do
  local p, s = {}, {}
  for _ = 1, math.random(1, 6) do p[#p + 1] = atoms[math.random(#atoms)] end
  for _ = 1, math.random(0, 10) do s[#s + 1] = letters[math.random(#letters)] end
  p, s = table.concat(p), table.concat(s)
  case('random ' .. i .. ' ' .. p .. ' on ' .. s, function()
    return show(string.find(s, p)), all(string.gmatch(s, p)), show(string.gsub(s, p, '<%0>'))
  end)
end
return table.concat(out, '\n')
)lua";

// Shared between a test and count_steps through a plain pointer, so it must outlive the Lua state
// that charges it. The default limit is the largest 64-bit value, which in effect means count and
// do not stop.
struct Steps {
  std::uint64_t taken = 0;
  std::uint64_t stop_after = UINT64_MAX;
};

// Adds the batch before comparing, so taken includes the charge that crossed the limit; a total
// equal to stop_after still passes. luaL_error does not return: it unwinds to the lua_pcall in
// run(). The message names the limit, not the count, and the cast to int is what %d requires, so
// limits must fit an int.
void count_steps(lua_State* L, void* data, std::uint64_t steps) {
  auto& s = *static_cast<Steps*>(data);
  s.taken += steps;
  if (s.taken > s.stop_after) luaL_error(L, "stopped after %d steps", static_cast<int>(s.stop_after));
}

// A Lua state that either keeps its own pattern functions, when given null, or has the counted
// ones in their place.
struct State {
  explicit State(Steps* counted) : L(luaL_newstate()) {
    // Comes first because the string table must exist before its functions can be replaced.
    luaL_openlibs(L);
    if (counted) {
      // The table is left on top of the stack for the install and popped afterwards. Lua's string
      // metatable looks methods up in this same table, so what is placed there also serves calls
      // written as s:match(p).
      lua_getglobal(L, "string");
      install_counted_patterns(L, count_steps, counted);
      lua_pop(L, 1);
    }
  }
  ~State() { lua_close(L); }
  // Gives the chunk's single result as text, or its error after "error: ", so that a failure to
  // compile and a failure at run time both reach the test as an ordinary string.
  std::string run(const char* code) {
    if (luaL_loadstring(L, code) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) return std::string("error: ") + lua_tostring(L, -1);
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    // Copied with its length, since results can hold zero bytes, and before the pop, as Lua's
    // pointer is good only while the value is on the stack.
    std::string out(s ? s : "", n);
    lua_pop(L, 1);
    return out;
  }
  lua_State* L;
};

// A case can fill more than one line, because %q writes a newline as a backslash followed by a
// real one. That does no harm: both outputs are split in the same way.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(CountedPatterns, GiveWhatLuasOwnGiveForEveryCase) {
  Steps steps;
  State lua(nullptr), ours(&steps);
  // The script seeds its own random generator, so both states draw the same 20000 patterns and
  // subjects, and line i of one output answers line i of the other.
  const auto expected = lines(lua.run(kCases)), got = lines(ours.run(kCases));
  // The random cases alone give 20000 lines, so a larger number shows the script ran to its end.
  // After an error there is little but the message, which front() prints.
  ASSERT_GT(expected.size(), 20000u) << expected.front();
  ASSERT_EQ(got.size(), expected.size()) << got.front();
  // Ten differences are enough to see what is wrong; one fault in the matcher could otherwise
  // print thousands.
  int differ = 0;
  for (std::size_t i = 0; i < expected.size() && differ < 10; ++i)
    if (got[i] != expected[i]) {
      ++differ;
      ADD_FAILURE() << "Lua's own: " << expected[i] << "\nours:      " << got[i];
    }
  // Shows that the counted functions did the work, and that Lua's own were not compared with
  // themselves.
  EXPECT_GT(steps.taken, 0u);
}

TEST(CountedPatterns, ABacktrackingMatchIsStoppedByItsCharge) {
  Steps steps;
  steps.stop_after = 5'000'000;
  State ours(&steps);
  // A gmatch loop is a statement, so it is wrapped in a function to follow "return" like the
  // others.
  for (const char* call : {"s:find(p)", "s:match(p)", "s:gsub(p, '')", "(function() for x in s:gmatch(p) do end end)()"}) {
    // Each call gets the whole budget, in a state that has already been stopped by the call
    // before.
    steps.taken = 0;
    // The subject has no "c", so every way of sharing 30 letters among 20 stars fails: some 47
    // trillion from the first position alone. Without a charge inside the matcher the call would
    // not end in practice.
    const std::string code = std::string("local s, p = string.rep('a', 30) .. 'b', ('a*'):rep(20) .. 'c'\nreturn ") + call;
    EXPECT_NE(ours.run(code.c_str()).find("stopped after 5000000 steps"), std::string::npos) << call;
    // The limit may be overrun by the last batch only, and by less than 10,000 steps, so a matcher
    // that saved up its charges until the match was over would fail.
    EXPECT_LT(steps.taken, 5'000'000u + 10'000u) << call;
  }
}

}  // namespace
}  // namespace tessarine::platform
