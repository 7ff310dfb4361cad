/*
 * Provides Lua's find, match, gmatch and gsub with a backtracking matcher that counts its steps
 * and reports them to a callback, so that a costly pattern can be charged for while it runs. Each
 * library function prepares a MatchState, calls restart() before every attempt at a new position,
 * and lets match() work through the pattern, calling itself through the helpers for captures and
 * repeats. Steps gather in the state and are charged in lots, with the remainder charged before
 * results are returned. The callback sits in a userdata that the functions carry as their first
 * upvalue.
 */
#include "platform/lua_patterns.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace tessarine::platform {

namespace {

// Everything here runs between Lua calls that may raise errors (a long jump past these frames),
// so it holds nothing that needs a destructor.

constexpr int kMaxCaptures = 32;  // as many captures as Lua allows
constexpr int kMaxDepth = 200;  // nested matcher calls, as Lua allows them
// Both marks are negative, so they cannot be confused with the length of a closed capture, which
// is 0 or more.
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;
constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// Steps are charged in lots: often enough to stop a runaway match at once, seldom enough to
// cost nothing.
constexpr std::uint64_t kChargeEvery = 4096;

// Kept in a Lua userdata, which the closures hold as an upvalue and so keep from being collected.
struct Charger {
  ChargeSteps charge;
  void* data;
};

// The state of one search. Its pointers lead into Lua's own strings, so the subject and the
// pattern must stay reachable from Lua while it is in use.
struct MatchState {
  const char* src_init;
  const char* src_end;
  const char* p_end;
  lua_State* L;
  const Charger* charger;
  std::uint64_t pending;  // steps not yet charged
  int depth;              // nested calls still allowed
  int level;              // captures open or closed so far
  struct {
    const char* init;
    std::ptrdiff_t len;
  } capture[kMaxCaptures];
};

inline unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

// The count is cleared before the callback runs, so steps are not charged twice if the callback
// raises an error and the state is used again, as a gmatch iterator's can be.
void charge_pending(MatchState* ms) {
  const std::uint64_t n = ms->pending;
  ms->pending = 0;
  if (n) ms->charger->charge(ms->L, ms->charger->data, n);
}

inline void step(MatchState* ms, std::uint64_t n = 1) {
  ms->pending += n;
  if (ms->pending >= kChargeEvery) charge_pending(ms);
}

// Leaves level and depth unset: restart() must run before match() is called.
void prepare(MatchState* ms, lua_State* L, const Charger* charger, const char* s, std::size_t ls, const char* p,
             std::size_t lp) {
  ms->L = L;
  ms->charger = charger;
  ms->pending = 0;
  ms->src_init = s;
  ms->src_end = s + ls;
  ms->p_end = p + lp;
}

// Captures and depth start afresh at each position, but pending is kept, so the steps of failed
// attempts still count.
void restart(MatchState* ms) {
  ms->level = 0;
  ms->depth = kMaxDepth;
}

// Declared early because the helpers below call match() for the rest of the pattern, and match()
// calls them.
const char* match(MatchState* ms, const char* s, const char* p);

// Turns the digit of a back reference into an index: '1' gives 0. "%0", a capture not yet opened
// and one still open raise an error.
int check_capture(MatchState* ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == kUnfinished)
    return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
  return l;
}

int capture_to_close(MatchState* ms) {
  int level = ms->level;
  // Searches from the newest capture back, so a ")" closes the innermost "(" still open. Position
  // captures are already complete and are passed over.
  for (level--; level >= 0; level--)
    if (ms->capture[level].len == kUnfinished) return level;
  return luaL_error(ms->L, "invalid pattern capture");
}

// The end of the single-character class that begins at p.
const char* class_end(MatchState* ms, const char* p) {
  switch (*p++) {
    case kEsc:
      // A "%" as the last character has nothing to escape.
      if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      do {  // the first character of a set is never its end: "[]]" is a set of "]"
        if (p == ms->p_end) luaL_error(ms->L, "malformed pattern (missing ']')");
        // Steps over an escaped character, so that "%]" does not end the set.
        if (*(p++) == kEsc && p < ms->p_end) p++;
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

// The classes as the C library has them (the same functions, in the same locale, as Lua's).
bool match_class(int c, int cl) {
  bool res;
  switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = c == 0; break;  // the old name of "\0", still understood
    // After "%", a character that names no class stands for itself: "%." matches only a dot.
    default: return cl == c;
  }
  // A capital letter turns the class round: for "%D" and '7', isdigit is true and the result
  // false.
  return std::isupper(cl) ? !res : res;
}

// A set from its "[" at p to its "]" at ec.
bool match_set(MatchState* ms, int c, const char* p, const char* ec) {
  bool in = true;
  if (*(p + 1) == '^') {
    in = false;
    p++;
  }
  while (++p < ec) {
    step(ms);
    if (*p == kEsc) {
      p++;
      if (match_class(c, uchar(*p))) return in;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      // Moves p to the upper end of the range, so the lower end is two back.
      p += 2;
      if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return in;
    } else if (uchar(*p) == c) {
      return in;
    }
  }
  return !in;
}

// Tests one subject character against the item from p to ep. At the subject's end nothing matches,
// which also stops the repeat loops.
bool single_match(MatchState* ms, const char* s, const char* p, const char* ep) {
  step(ms);
  if (s >= ms->src_end) return false;
  const int c = uchar(*s);
  switch (*p) {
    case '.': return true;
    case kEsc: return match_class(c, uchar(*(p + 1)));
    case '[': return match_set(ms, c, p, ep - 1);
    default: return uchar(*p) == c;
  }
}

const char* match_balance(MatchState* ms, const char* s, const char* p) {
  if (p >= ms->p_end - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
  if (s >= ms->src_end || *s != *p) return nullptr;
  const char open = *p, close = *(p + 1);
  int depth = 1;
  while (++s < ms->src_end) {
    step(ms);
    // The closing character is tested first, so that "%b" with two equal characters ends at the
    // second one instead of nesting deeper.
    if (*s == close) {
      if (--depth == 0) return s + 1;
    } else if (*s == open) {
      depth++;
    }
  }
  return nullptr;
}

// Counts how many characters in a row the item takes, then tries the rest of the pattern (after
// the quantifier at ep) behind each length. For "a*ab" on "aab" the run of two fails and the run
// of one succeeds.
const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
  std::ptrdiff_t i = 0;
  while (single_match(ms, s + i, p, ep)) i++;
  // Tries the longest run first, then one shorter each time.
  for (; i >= 0; i--)
    if (const char* res = match(ms, s + i, ep + 1)) return res;
  return nullptr;
}

// The reverse of max_expand: the rest of the pattern is tried first, and one more character is
// taken only when that fails.
const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    if (const char* res = match(ms, s, ep + 1)) return res;
    if (!single_match(ms, s, p, ep)) return nullptr;
    s++;
  }
}

// Opens a capture and matches the whole rest of the pattern, so its result is final for the
// caller. On failure the level goes back, and the next alternative finds the captures as they
// were.
const char* start_capture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what) {
  const int level = ms->level;
  if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char* res = match(ms, s, p);
  if (!res) ms->level--;
  return res;
}

const char* end_capture(MatchState* ms, const char* s, const char* p) {
  const int l = capture_to_close(ms);
  ms->capture[l].len = s - ms->capture[l].init;
  const char* res = match(ms, s, p);
  // Opened again, because another way through the pattern may close it elsewhere.
  if (!res) ms->capture[l].len = kUnfinished;
  return res;
}

const char* match_capture(MatchState* ms, const char* s, int l) {
  l = check_capture(ms, l);
  // A position capture's negative mark becomes a huge size here, so the length test below fails
  // and the reference matches nothing.
  const std::size_t len = static_cast<std::size_t>(ms->capture[l].len);
  // The comparison is charged by length: a capture of 640 bytes costs 11 steps.
  step(ms, 1 + len / 64);
  if (static_cast<std::size_t>(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
  return nullptr;
}

// Where the pattern from p matches the subject from s ends, or nullptr.
const char* match(MatchState* ms, const char* s, const char* p) {
  // Allows kMaxDepth nested calls; the next one raises an error before the C stack can run out.
  if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
  step(ms);
  // Plain items, "%b", "%f" and back references continue this loop without a new call, so a long
  // literal pattern uses no depth. Captures and quantifiers recurse.
  for (;;) {
    if (p == ms->p_end) break;
    bool literal = false;
    switch (*p) {
      case '(':
        // "()" is skipped whole and records a position; a lone "(" opens a capture that a later
        // ")" must close.
        s = *(p + 1) == ')' ? start_capture(ms, s, p + 2, kPosition) : start_capture(ms, s, p + 1, kUnfinished);
        break;
      case ')':
        s = end_capture(ms, s, p + 1);
        break;
      case '$':
        if (p + 1 != ms->p_end) {  // a "$" anywhere but at the end is itself
          literal = true;
          break;
        }
        s = s == ms->src_end ? s : nullptr;
        break;
      case kEsc:
        switch (*(p + 1)) {
          case 'b':
            s = match_balance(ms, s, p + 2);
            if (s) {
              p += 4;
              continue;
            }
            break;
          case 'f': {
            p += 2;
            if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char* ep = class_end(ms, p);
            // The subject's end reads as "\0", which Lua keeps after every string's bytes.
            const char previous = s == ms->src_init ? '\0' : *(s - 1);
            // The frontier lies between a character outside the set and one inside it: in "a cat",
            // "%f[%w]" matches before the "c". It takes no character, so s stays.
            if (!match_set(ms, uchar(previous), p, ep - 1) && match_set(ms, uchar(*s), p, ep - 1)) {
              p = ep;
              continue;
            }
            s = nullptr;
            break;
          }
          case '0': case '1': case '2': case '3': case '4':
          case '5': case '6': case '7': case '8': case '9':
            s = match_capture(ms, s, uchar(*(p + 1)));
            if (s) {
              p += 2;
              continue;
            }
            break;
          default:
            literal = true;
        }
        break;
      default:
        literal = true;
    }
    if (literal) {
      const char* ep = class_end(ms, p);
      if (!single_match(ms, s, p, ep)) {
        if (*ep == '*' || *ep == '?' || *ep == '-') {  // may match nothing
          // Goes on behind the quantifier with s unmoved, as if the item were not there.
          p = ep + 1;
          continue;
        }
        s = nullptr;
      } else {
        switch (*ep) {
          case '?': {
            // Tries with the character first; if the rest then fails, the loop goes on without it.
            if (const char* res = match(ms, s + 1, ep + 1)) {
              s = res;
            } else {
              p = ep + 1;
              continue;
            }
            break;
          }
          // One character has already matched, so the expansion starts behind it and may add
          // nothing.
          case '+': s = max_expand(ms, s + 1, p, ep); break;
          case '*': s = max_expand(ms, s, p, ep); break;
          case '-': s = min_expand(ms, s, p, ep); break;
          default:
            s++;
            p = ep;
            continue;
        }
      }
    }
    break;
  }
  ms->depth++;
  return s;
}

// --- captures as results

std::ptrdiff_t get_capture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
  // With no captures in the pattern, index 0 means the whole match, from s to e.
  if (i >= ms->level) {
    if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
    *cap = s;
    return e - s;
  }
  const std::ptrdiff_t len = ms->capture[i].len;
  *cap = ms->capture[i].init;
  if (len == kUnfinished) luaL_error(ms->L, "unfinished capture");
  // A position has no text to point to, so it is pushed on the Lua stack, counted from 1. The
  // caller must leave it there as a result or use it up.
  if (len == kPosition) lua_pushinteger(ms->L, (ms->capture[i].init - ms->src_init) + 1);
  return len;
}

void push_capture(MatchState* ms, int i, const char* s, const char* e) {
  const char* cap;
  const std::ptrdiff_t len = get_capture(ms, i, s, e, &cap);
  // For a position capture, get_capture has already pushed the value.
  if (len != kPosition) lua_pushlstring(ms->L, cap, static_cast<std::size_t>(len));
}

int push_captures(MatchState* ms, const char* s, const char* e) {
  // A pattern without captures yields the whole match, unless s is null: find passes null because
  // it returns the bounds itself.
  const int n = ms->level == 0 && s ? 1 : ms->level;
  luaL_checkstack(ms->L, n, "too many captures");
  for (int i = 0; i < n; i++) push_capture(ms, i, s, e);
  return n;
}

// --- the library functions

const Charger* charger_of(lua_State* L) { return static_cast<const Charger*>(lua_touserdata(L, lua_upvalueindex(1))); }

// A start position from 1 as Lua reads it: negative counts from the end, 0 is 1.
std::size_t start_at(lua_Integer pos, std::size_t len) {
  if (pos > 0) return static_cast<std::size_t>(pos);
  if (pos == 0) return 1;
  if (pos < -static_cast<lua_Integer>(len)) return 1;
  // The unsigned sum wraps round to the right place: -1 with length 5 gives 5, the last character.
  return len + static_cast<std::size_t>(pos) + 1;
}

bool no_specials(const char* p, std::size_t l) {
  std::size_t upto = 0;
  do {
    if (std::strpbrk(p + upto, kSpecials)) return false;
    // strpbrk and strlen stop at a zero byte, so each stretch between zero bytes is searched in
    // turn.
    upto += std::strlen(p + upto) + 1;  // past an embedded "\0"
  } while (upto <= l);
  return true;
}

const char* find_plain(MatchState* ms, const char* s1, std::size_t l1, const char* s2, std::size_t l2) {
  if (l2 == 0) return s1;
  if (l2 > l1) return nullptr;
  l2--;  // the first byte is found by memchr, the rest compared
  // From here l1 counts the places where a match can start: 5 bytes searched for 3 leave 3 places.
  l1 -= l2;
  const void* at;
  while (l1 > 0 && (at = std::memchr(s1, *s2, l1)) != nullptr) {
    const char* init = static_cast<const char*>(at) + 1;
    step(ms, 1 + l2 / 64);
    if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
    l1 -= static_cast<std::size_t>(init - s1);
    s1 = init;
  }
  return nullptr;
}

int find_or_match(lua_State* L, bool find) {
  std::size_t ls, lp;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  const std::size_t init = start_at(luaL_optinteger(L, 3, 1), ls) - 1;
  // A start just past the last character is still allowed, since an empty match can succeed there;
  // one further on cannot.
  if (init > ls) {
    lua_pushnil(L);
    return 1;
  }
  MatchState ms;
  prepare(&ms, L, charger_of(L), s, ls, p, lp);
  // Without special characters a pattern is ordinary text, and the plain search gives the same
  // answer without the matcher.
  if (find && (lua_toboolean(L, 4) || no_specials(p, lp))) {
    const char* at = find_plain(&ms, s + init, ls - init, p, lp);
    charge_pending(&ms);
    if (at) {
      lua_pushinteger(L, (at - s) + 1);
      lua_pushinteger(L, static_cast<lua_Integer>((at - s) + lp));
      return 2;
    }
  } else {
    const char* s1 = s + init;
    const bool anchor = *p == '^';
    if (anchor) {
      p++;
      lp--;
      ms.p_end = p + lp;
    }
    do {
      restart(&ms);
      if (const char* res = match(&ms, s1, p)) {
        charge_pending(&ms);
        if (find) {
          lua_pushinteger(L, (s1 - s) + 1);
          // The exclusive end counted from 0 equals the inclusive end counted from 1: "l+" in
          // "hello" gives 3 and 4.
          lua_pushinteger(L, res - s);
          return push_captures(&ms, nullptr, nullptr) + 2;
        }
        return push_captures(&ms, s1, res);
      }
    } while (s1++ < ms.src_end && !anchor);
    charge_pending(&ms);
  }
  lua_pushnil(L);
  return 1;
}

int str_find(lua_State* L) { return find_or_match(L, true); }
int str_match(lua_State* L) { return find_or_match(L, false); }

// Lives in a userdata between the iterator's calls. lastmatch is where the previous match ended.
struct GMatchState {
  const char* src;
  const char* p;
  const char* lastmatch;
  MatchState ms;
};

int gmatch_step(lua_State* L) {
  auto* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(4)));
  // The iterator may be called from another coroutine than the one that made it, so errors and
  // results must go to the current state.
  gm->ms.L = L;
  for (const char* src = gm->src; src <= gm->ms.src_end; src++) {
    restart(&gm->ms);
    const char* e = match(&gm->ms, src, gm->p);
    // A match that ends where the last one did is refused. After "%a*" has taken all of "abc",
    // this stops an empty match at the end.
    if (e && e != gm->lastmatch) {
      charge_pending(&gm->ms);
      gm->src = gm->lastmatch = e;
      return push_captures(&gm->ms, src, e);
    }
  }
  charge_pending(&gm->ms);
  return 0;
}

int str_gmatch(lua_State* L) {
  std::size_t ls, lp;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  std::size_t init = start_at(luaL_optinteger(L, 3, 1), ls) - 1;
  lua_settop(L, 2);  // the subject and the pattern, kept alive by the iterator
  auto* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
  if (init > ls) init = ls + 1;  // starts after the end: no match
  prepare(&gm->ms, L, charger_of(L), s, ls, p, lp);
  gm->src = s + init;
  // A leading "^" is not taken off here, so match() treats it as an ordinary character.
  gm->p = p;
  gm->lastmatch = nullptr;
  // The strings and the charger become upvalues because the state holds bare pointers to them,
  // which the collector does not see.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);  // the charger, the subject, the pattern, the state
  lua_pushcclosure(L, gmatch_step, 4);
  return 1;
}

void add_replacement_text(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms->L;
  std::size_t l;
  // A number given as the replacement is turned into its text in place.
  const char* news = lua_tolstring(L, 3, &l);
  const char* p;
  while ((p = static_cast<const char*>(std::memchr(news, kEsc, l))) != nullptr) {
    luaL_addlstring(b, news, static_cast<std::size_t>(p - news));
    p++;
    if (*p == kEsc) {
      luaL_addchar(b, *p);
    } else if (*p == '0') {
      luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
    } else if (std::isdigit(uchar(*p))) {
      const char* cap;
      // "%1" also works in a pattern without captures, where it gives the whole match.
      const std::ptrdiff_t len = get_capture(ms, *p - '1', s, e, &cap);
      if (len == kPosition)
        luaL_addvalue(b);
      else
        luaL_addlstring(b, cap, static_cast<std::size_t>(len));
    } else {
      luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
    }
    l -= static_cast<std::size_t>(p + 1 - news);
    news = p + 1;
  }
  luaL_addlstring(b, news, l);
}

// Adds the replacement of one match; false when the match stays as it was.
bool add_value(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int kind) {
  lua_State* L = ms->L;
  switch (kind) {
    case LUA_TFUNCTION: {
      charge_pending(ms);  // the function's own steps are counted as it runs
      lua_pushvalue(L, 3);
      const int n = push_captures(ms, s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      push_capture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default:
      add_replacement_text(ms, b, s, e);
      return true;
  }
  if (!lua_toboolean(L, -1)) {  // nil or false: the match as it is
    lua_pop(L, 1);
    luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
    return false;
  }
  // Numbers pass this test too, as lua_isstring accepts them.
  if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  luaL_addvalue(b);
  return true;
}

int str_gsub(lua_State* L) {
  std::size_t srcl, lp;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, &lp);
  const char* lastmatch = nullptr;
  const int kind = lua_type(L, 3);
  // The default is the most matches there can be: an empty pattern matches before each character
  // and once at the end, so "ab" gives 3.
  const lua_Integer max_s = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
  const bool anchor = *p == '^';
  lua_Integer n = 0;
  bool changed = false;
  luaL_argexpected(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                   "string/function/table");
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  if (anchor) {
    p++;
    lp--;
  }
  MatchState ms;
  prepare(&ms, L, charger_of(L), src, srcl, p, lp);
  while (n < max_s) {
    restart(&ms);
    const char* e = match(&ms, src, p);
    if (e && e != lastmatch) {
      n++;
      // add_value stands first because "||" would otherwise skip it, and lose the replacement,
      // once changed is true.
      changed = add_value(&ms, &b, src, e, kind) || changed;
      src = lastmatch = e;
    } else if (src < ms.src_end) {
      // No new match here: the character is copied and the search moves on by one. This also gets
      // past an empty match, which leaves src where it was.
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  charge_pending(&ms);
  if (!changed) {
    // Nothing was replaced, so the original string is returned and the buffer is not made into a
    // new one.
    lua_pushvalue(L, 1);
  } else {
    // Whatever follows the last replacement, as when max_s or the anchor ended the loop early.
    luaL_addlstring(&b, src, static_cast<std::size_t>(ms.src_end - src));
    luaL_pushresult(&b);
  }
  lua_pushinteger(L, n);
  return 2;
}

}  // namespace

// Expects the table that receives the functions on top of the stack and leaves it there. data is
// kept as a bare pointer, so it must stay valid as long as the functions can be called.
void install_counted_patterns(lua_State* L, ChargeSteps charge, void* data) {
  // Made absolute because the pushes below would shift a relative index.
  const int table = lua_absindex(L, -1);
  auto* charger = static_cast<Charger*>(lua_newuserdatauv(L, sizeof(Charger), 0));
  charger->charge = charge;
  charger->data = data;
  static const luaL_Reg fns[] = {{"find", str_find}, {"match", str_match}, {"gmatch", str_gmatch}, {"gsub", str_gsub}};
  for (const auto& fn : fns) {
    // Each closure gets the same charger as its upvalue, so all four report to one callback.
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, fn.func, 1);
    lua_setfield(L, table, fn.name);
  }
  lua_pop(L, 1);
}

}  // namespace tessarine::platform
