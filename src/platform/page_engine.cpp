#include "platform/page_engine.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>

#include "platform/lua_patterns.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::platform {

// ---------------------------------------------------------------------------------------------
// Text helpers

std::string html_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string url_encode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string url_decode(std::string_view s) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = digit(s[i + 1]), lo = digit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string text_between(std::string_view s, std::string_view open, std::string_view close, int occurrence) {
  if (occurrence < 1) return {};
  std::size_t start = 0;
  if (!open.empty()) {
    std::size_t at = 0;
    for (int n = 0; n < occurrence; ++n) {
      at = s.find(open, n == 0 ? 0 : at + open.size());
      if (at == std::string_view::npos) return {};
    }
    start = at + open.size();
  }
  if (close.empty()) return std::string(s.substr(start));
  std::size_t end = s.find(close, start);
  if (end == std::string_view::npos) return {};
  return std::string(s.substr(start, end - start));
}

std::string number_text(double n) { return xbase::Value(n).text(); }

// ---------------------------------------------------------------------------------------------
// Operation one: template to code

namespace {

// A Lua string literal whose real newlines stay newlines of the code ("\" + newline), so the
// code keeps the template's line numbers. `owed` counts newlines the code has added of its own
// (after a piece ending in a "--" comment); the next newlines of the text are then written as
// "\n" escapes, which brings the lines back in step.
void append_literal(std::string& code, std::string_view text, int& owed) {
  code += "_o(\"";
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '\n':
        if (owed > 0) {
          code += "\\n";
          --owed;
        } else {
          code += "\\\n";
        }
        break;
      case '\r': code += "\\r"; break;
      case '"': code += "\\\""; break;
      case '\\': code += "\\\\"; break;
      default:
        if (c < 32 || c == 127) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03d", c);
          code += buf;
        } else {
          code += ch;
        }
    }
  }
  code += "\") ";
}

// A "--" comment on the last line of a code piece would swallow what follows on that line; such
// a piece ends with a newline of its own, which the following text pays back.
void end_piece(std::string& code, std::string_view piece, int& owed) {
  std::size_t last_nl = piece.rfind('\n');
  std::string_view tail = last_nl == std::string_view::npos ? piece : piece.substr(last_nl + 1);
  if (tail.find("--") != std::string_view::npos) {
    code += "\n";
    ++owed;
  } else {
    code += " ";
  }
}

}  // namespace

std::string PageEngine::convert(std::string_view text) {
  std::string code;
  code.reserve(text.size() + text.size() / 4 + 64);
  std::size_t pos = 0;
  int owed = 0;
  while (pos < text.size()) {
    std::size_t open = text.find("<%", pos);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find("%>", open + 2);
    if (close == std::string_view::npos) break;  // an unclosed tag is text
    if (open > pos) append_literal(code, text.substr(pos, open - pos), owed);
    std::string_view body = text.substr(open + 2, close - open - 2);
    char kind = body.empty() ? ' ' : body.front();
    if (kind == '=' || kind == '-') {
      std::string_view expr = body.substr(1);
      code += kind == '=' ? "_e(" : "_r(";
      code += expr;
      end_piece(code, expr, owed);
      code += ") ";
    } else {
      code += body;
      end_piece(code, body, owed);
    }
    pos = close + 2;
  }
  if (pos < text.size()) append_literal(code, text.substr(pos), owed);
  return code;
}

std::string PageEngine::convert_to_file(std::string_view template_text, const std::filesystem::path& folder) {
  std::string code = convert(template_text);
  std::ofstream out(folder / kCodeFile, std::ios::binary | std::ios::trunc);
  if (out) out.write(code.data(), static_cast<std::streamsize>(code.size()));
  return code;
}

void PageEngine::register_function(std::string_view name, Function f) { functions_[xbase::upper(name)] = std::move(f); }

bool PageEngine::has_function(std::string_view name) const { return functions_.count(xbase::upper(name)) != 0; }

// ---------------------------------------------------------------------------------------------
// Operation two: the Lua state

struct EngineAccess {
  static const PageEngine::Function* function(const PageEngine& e, std::string_view name) {
    auto it = e.functions_.find(xbase::upper(name));
    return it == e.functions_.end() ? nullptr : &it->second;
  }
  static xbase::Session* session(const PageEngine& e) { return e.session_; }
  static const Variables* public_vars(const PageEngine& e) { return e.public_; }
  static const Variables* private_vars(const PageEngine& e) { return e.private_; }
};

namespace {

// What every C function of one run reaches through its upvalue.
struct RunContext {
  const PageEngine* engine = nullptr;
  std::string chunk;  // the template's name as Lua reports it
  std::string out;
  PageEngine::Limits limits;
  // The run's budget: what it has used, and why it was stopped ("" while it runs).
  lua_State* L = nullptr;
  std::size_t memory = 0;
  std::uint64_t steps = 0;
  std::string stopped;
  // The work areas the page has named (by the name as written) as the session gave them, and
  // the fields read from each: a walk names its table in every step and every field it reads.
  // Kept while the session opens and closes no area.
  struct Area {
    std::string alias;
    xbase::WorkArea* area = nullptr;  // nullptr: not open
    std::uint64_t changed = 0;        // the session's areas_changed() when it was found
    std::vector<std::pair<std::string, int>> fields;
  };
  std::vector<Area> areas;
};

std::string where(lua_State* L, const std::string& chunk, int from_level = 1);

// The count hook fires every so many instructions: often enough to stop a loop at once, seldom
// enough to cost nothing.
constexpr int kHookEvery = 10000;

// Once a run is over its budget, the hook fires at every instruction and raises the error
// again, so that a pcall in the template cannot catch it and go on.
void stop_run(RunContext& ctx, lua_State* L, int from_level, const std::string& why) {
  if (ctx.stopped.empty()) ctx.stopped = where(L, ctx.chunk, from_level) + why;
}

void budget_hook(lua_State* L, lua_Debug*);

// Counts steps of the run (Lua's instructions, the pattern matcher's steps) and raises the
// run's error once they pass its budget.
void charge_steps(lua_State* L, RunContext& ctx, std::uint64_t steps) {
  if (ctx.stopped.empty()) {
    ctx.steps += steps;
    if (ctx.steps <= ctx.limits.steps) return;
    stop_run(ctx, L, 0,
             "the page was stopped after " + std::to_string(ctx.limits.steps) + " steps (does it loop without end?)");
    lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
  }
  lua_pushlstring(L, ctx.stopped.data(), ctx.stopped.size());
  lua_error(L);
}

void budget_hook(lua_State* L, lua_Debug*) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  charge_steps(L, *static_cast<RunContext*>(ud), kHookEvery);
}

void charge_match(lua_State* L, void* ctx, std::uint64_t steps) { charge_steps(L, *static_cast<RunContext*>(ctx), steps); }

// Lua's allocator, counting what the state holds. Past the cap it refuses, which Lua reports as
// "not enough memory" without a place: the place is taken here and the hook ends the run.
void* budget_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  RunContext& ctx = *static_cast<RunContext*>(ud);
  std::size_t held = ptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    ctx.memory -= held;
    return nullptr;
  }
  if (nsize > held && nsize - held > ctx.limits.memory - std::min(ctx.memory, ctx.limits.memory)) {
    if (ctx.L) {
      stop_run(ctx, ctx.L, 0,
               "the page was stopped when its script used more than " + std::to_string(ctx.limits.memory >> 20) +
                   " MB of memory");
      lua_sethook(ctx.L, budget_hook, LUA_MASKCOUNT, 1);
    }
    return nullptr;
  }
  void* p = std::realloc(ptr, nsize);
  if (p) ctx.memory = ctx.memory - held + nsize;
  return p;
}

class LuaState {
 public:
  explicit LuaState(RunContext& ctx) : L_(lua_newstate(budget_alloc, &ctx)) {
    if (!L_) throw std::bad_alloc();
    ctx.L = L_;
    lua_sethook(L_, budget_hook, LUA_MASKCOUNT, kHookEvery);
  }
  ~LuaState() { lua_close(L_); }
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;
  lua_State* get() const { return L_; }

 private:
  lua_State* L_;
};

RunContext& context(lua_State* L) { return *static_cast<RunContext*>(lua_touserdata(L, lua_upvalueindex(1))); }

// "name:line:" of the innermost template line on the stack, so that an error inside a table walk
// or a look-up still names the template's line rather than the engine's.
std::string where(lua_State* L, const std::string& chunk, int from_level) {
  lua_Debug ar;
  for (int level = from_level; lua_getstack(L, level, &ar); ++level) {
    if (!lua_getinfo(L, "Sl", &ar)) break;
    if (ar.currentline > 0 && chunk == ar.short_src) return chunk + ":" + std::to_string(ar.currentline) + ": ";
  }
  return chunk + ": ";
}

// Runs a C++ body for a Lua C function. C++ exceptions must not cross Lua's longjmp, so they
// become Lua errors here, after the body's objects are gone.
template <class F>
int guarded(lua_State* L, F&& body) {
  {
    std::string message;
    try {
      return body();
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "unknown error";
    }
    RunContext& ctx = context(L);
    message = where(L, ctx.chunk) + message;
    lua_pushlstring(L, message.data(), message.size());
  }
  return lua_error(L);
}

std::string arg_text(lua_State* L, int index) {
  size_t len = 0;
  const char* s = nullptr;
  int t = lua_type(L, index);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) s = lua_tolstring(L, index, &len);
  if (!s) {
    if (t == LUA_TNIL || t == LUA_TNONE) return {};
    throw std::runtime_error(std::string("text expected, got ") + lua_typename(L, t));
  }
  return std::string(s, len);
}

// A text argument that Lua holds (a string already), without a copy.
std::string_view text_view(lua_State* L, int index) {
  size_t len = 0;
  const char* s = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &len) : nullptr;
  return s ? std::string_view(s, len) : std::string_view();
}

void push_value(lua_State* L, const xbase::Value& v) {
  const auto& st = v.storage();
  if (std::holds_alternative<std::monostate>(st)) {
    lua_pushnil(L);
  } else if (auto s = std::get_if<std::string>(&st)) {
    lua_pushlstring(L, s->data(), s->size());
  } else if (auto d = std::get_if<double>(&st)) {
    if (std::isfinite(*d) && *d == std::floor(*d) && std::fabs(*d) < 9007199254740992.0)
      lua_pushinteger(L, static_cast<lua_Integer>(*d));
    else
      lua_pushnumber(L, *d);
  } else if (auto i = std::get_if<std::int64_t>(&st)) {
    lua_pushinteger(L, static_cast<lua_Integer>(*i));
  } else if (auto b = std::get_if<bool>(&st)) {
    lua_pushboolean(L, *b);
  } else {
    std::string t = v.text();
    lua_pushlstring(L, t.data(), t.size());
  }
}

xbase::Value to_value(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TNONE: return {};
    case LUA_TBOOLEAN: return xbase::Value(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) return xbase::Value(static_cast<double>(lua_tointeger(L, index)));
      return xbase::Value(static_cast<double>(lua_tonumber(L, index)));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      return xbase::Value(std::string(s, len));
    }
    default: throw std::runtime_error(std::string("cannot use a ") + luaL_typename(L, index) + " as a value");
  }
}

// A value as the page shows it.
std::string value_text(lua_State* L, int index) {
  if (lua_type(L, index) == LUA_TNUMBER && lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
  return to_value(L, index).text();
}

// The session's area of that alias, or nullptr when it is not open.
RunContext::Area* find_area(RunContext& ctx, std::string_view alias) {
  xbase::Session* session = EngineAccess::session(*ctx.engine);
  if (!session) return nullptr;
  const std::uint64_t changed = session->areas_changed();
  auto it = std::find_if(ctx.areas.begin(), ctx.areas.end(), [&](const RunContext::Area& a) { return a.alias == alias; });
  if (it == ctx.areas.end()) {
    if (ctx.areas.size() >= 64) ctx.areas.clear();  // a page naming ever new names keeps few
    ctx.areas.push_back({std::string(alias), session->find(alias), changed, {}});
    it = ctx.areas.end() - 1;
  } else if (it->changed != changed) {
    it->area = session->find(alias);
    it->changed = changed;
    it->fields.clear();
  }
  return it->area ? &*it : nullptr;
}

RunContext::Area& open_area_of(RunContext& ctx, std::string_view alias) {
  RunContext::Area* a = find_area(ctx, alias);
  if (!a) throw std::runtime_error("table " + std::string(alias) + " is not open");
  return *a;
}

xbase::WorkArea& open_area(RunContext& ctx, std::string_view alias) { return *open_area_of(ctx, alias).area; }

// The number of a field of the area, or -1.
int field_number(RunContext::Area& a, std::string_view field) {
  for (const auto& [name, i] : a.fields)
    if (name == field) return i;
  const int i = a.area->table().field_index(field);
  if (i >= 0 && a.fields.size() < 64) a.fields.emplace_back(std::string(field), i);
  return i;
}

// --- output

// Adds to the page unless that takes it past its cap; then the run stops at its next step.
void write_out(lua_State* L, std::string_view text) {
  RunContext& ctx = context(L);
  if (text.size() > ctx.limits.page - std::min(ctx.out.size(), ctx.limits.page)) {
    stop_run(ctx, L, 1, "the page was stopped when it grew past " + std::to_string(ctx.limits.page >> 20) + " MB");
    lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
    return;
  }
  ctx.out.append(text);
}

int out_text(lua_State* L) {
  size_t len = 0;
  const char* s = lua_tolstring(L, 1, &len);
  if (s) write_out(L, std::string_view(s, len));
  return 0;
}

// A text is written from where Lua holds it; other values as value_text() shows them.
int out_escaped(lua_State* L) {
  return guarded(L, [&] {
    write_out(L, lua_type(L, 1) == LUA_TSTRING ? html_escape(text_view(L, 1)) : html_escape(value_text(L, 1)));
    return 0;
  });
}

int out_raw(lua_State* L) {
  return guarded(L, [&] {
    if (lua_type(L, 1) == LUA_TSTRING)
      write_out(L, text_view(L, 1));
    else
      write_out(L, value_text(L, 1));
    return 0;
  });
}

// --- tables

// __index of a table's row proxy: the field of the current row, exactly as stored.
int field_index(lua_State* L) {
  return guarded(L, [&] {
    RunContext& ctx = context(L);
    // Read once per field of every row a page walks: the names are looked at where Lua holds
    // them, not copied.
    const std::string_view alias = text_view(L, lua_upvalueindex(2));
    if (lua_type(L, 2) != LUA_TSTRING) throw std::runtime_error("a field of " + std::string(alias) + " must be named");
    const std::string_view field = text_view(L, 2);
    RunContext::Area& area = open_area_of(ctx, alias);
    const int i = field_number(area, field);
    if (i < 0) throw std::runtime_error("table " + std::string(alias) + " has no field " + std::string(field));
    push_value(L, area.area->get_at(i));
    return 1;
  });
}

int field_newindex(lua_State* L) {
  return guarded(L, [&]() -> int { throw std::runtime_error("a page cannot change a table"); });
}

// Where a run keeps the row proxies and function closures it has made, by the name the
// template used: a walk names its table in every field it reads, and a fresh proxy each time
// would leave the collector thousands of tables per page.
constexpr const char* kMadeProxies = "tessarine.proxies";
constexpr const char* kMadeFunctions = "tessarine.functions";

// Pushes what the run made earlier under the name at `name_index` and returns true, or pushes
// nothing.
bool push_made(lua_State* L, const char* kind, int name_index) {
  lua_getfield(L, LUA_REGISTRYINDEX, kind);
  lua_pushvalue(L, name_index);
  if (lua_rawget(L, -2) != LUA_TNIL) {
    lua_remove(L, -2);
    return true;
  }
  lua_pop(L, 2);
  return false;
}

// Keeps the value on top of the stack (left there) as what the name at `name_index` makes.
void keep_made(lua_State* L, const char* kind, int name_index) {
  lua_getfield(L, LUA_REGISTRYINDEX, kind);
  lua_pushvalue(L, name_index);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void push_row_proxy(lua_State* L, const std::string& alias) {
  lua_newtable(L);                  // the proxy
  lua_newtable(L);                  // its metatable
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushlstring(L, alias.data(), alias.size());
  lua_pushcclosure(L, field_index, 2);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, field_newindex, 1);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
}

int table_top(lua_State* L) {
  return guarded(L, [&] {
    open_area(context(L), arg_text(L, 1)).go_top();
    return 0;
  });
}

int table_skip(lua_State* L) {
  return guarded(L, [&] {
    open_area(context(L), arg_text(L, 1)).skip(1);
    return 0;
  });
}

int table_eof(lua_State* L) {
  return guarded(L, [&] {
    lua_pushboolean(L, open_area(context(L), arg_text(L, 1)).eof());
    return 1;
  });
}

// _step(alias, first): to the first row (first) or the next, then the row's number, or nil at the
// end: one call for each row of a walk.
int table_step(lua_State* L) {
  return guarded(L, [&] {
    xbase::WorkArea& area = open_area(context(L), text_view(L, 1));
    if (lua_toboolean(L, 2))
      area.go_top();
    else
      area.skip(1);
    if (area.eof())
      lua_pushnil(L);
    else
      lua_pushinteger(L, static_cast<lua_Integer>(area.recno()));
    return 1;
  });
}

int table_recno(lua_State* L) {
  return guarded(L, [&] {
    lua_pushinteger(L, static_cast<lua_Integer>(open_area(context(L), arg_text(L, 1)).recno()));
    return 1;
  });
}

// --- registered look-up functions

int call_registered(lua_State* L) {
  return guarded(L, [&] {
    RunContext& ctx = context(L);
    std::string name = arg_text(L, lua_upvalueindex(2));
    const PageEngine::Function* f = EngineAccess::function(*ctx.engine, name);
    if (!f || !*f) throw std::runtime_error("no function " + name);
    PageEngine::Values args;
    int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) args.push_back(to_value(L, i));
    PageEngine::Values results = (*f)(args);
    luaL_checkstack(L, static_cast<int>(results.size()) + 1, "too many results");
    for (const auto& v : results) push_value(L, v);
    return static_cast<int>(results.size());
  });
}

// --- built-ins

int lua_urlencode(lua_State* L) {
  return guarded(L, [&] {
    std::string s = url_encode(value_text(L, 1));
    lua_pushlstring(L, s.data(), s.size());
    return 1;
  });
}

int lua_urldecode(lua_State* L) {
  return guarded(L, [&] {
    std::string s = url_decode(arg_text(L, 1));
    lua_pushlstring(L, s.data(), s.size());
    return 1;
  });
}

int lua_between(lua_State* L) {
  return guarded(L, [&] {
    int n = lua_isnoneornil(L, 4) ? 1 : static_cast<int>(lua_tointeger(L, 4));
    std::string s = text_between(arg_text(L, 1), arg_text(L, 2), arg_text(L, 3), n);
    lua_pushlstring(L, s.data(), s.size());
    return 1;
  });
}

template <std::string (*Trim)(std::string_view)>
int lua_trim(lua_State* L) {
  return guarded(L, [&] {
    std::string s = Trim(value_text(L, 1));
    lua_pushlstring(L, s.data(), s.size());
    return 1;
  });
}

int lua_numtext(lua_State* L) {
  return guarded(L, [&] {
    std::string s = value_text(L, 1);
    if (lua_type(L, 1) == LUA_TSTRING) s = number_text(xbase::Value(s).number());
    lua_pushlstring(L, s.data(), s.size());
    return 1;
  });
}

int lua_html(lua_State* L) {
  return guarded(L, [&] {
    std::string s = html_escape(value_text(L, 1));
    lua_pushlstring(L, s.data(), s.size());
    return 1;
  });
}

// __index of the globals: names the template did not define itself, looked up without regard to
// case in the page's variables, the public variables, the open tables, the registered functions
// and the built-ins.
int global_index(lua_State* L) {
  return guarded(L, [&] {
    RunContext& ctx = context(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
      lua_pushnil(L);
      return 1;
    }
    std::string name = arg_text(L, 2);
    for (const Variables* vars : {EngineAccess::private_vars(*ctx.engine), EngineAccess::public_vars(*ctx.engine)}) {
      if (!vars) continue;
      if (const xbase::Value* v = vars->find(name)) {
        push_value(L, *v);
        return 1;
      }
    }
    // A proxy or closure made for this name before is the same one again: both find their
    // table or function by name when they are used.
    if (find_area(ctx, name)) {
      if (push_made(L, kMadeProxies, 2)) return 1;
      push_row_proxy(L, name);
      keep_made(L, kMadeProxies, 2);
      return 1;
    }
    if (EngineAccess::function(*ctx.engine, name)) {
      if (push_made(L, kMadeFunctions, 2)) return 1;
      lua_pushvalue(L, lua_upvalueindex(1));
      lua_pushlstring(L, name.data(), name.size());
      lua_pushcclosure(L, call_registered, 2);
      keep_made(L, kMadeFunctions, 2);
      return 1;
    }
    std::string lower = xbase::lower(name);
    if (lower != name) {
      lua_pushlstring(L, lower.data(), lower.size());
      lua_rawget(L, 1);
      return 1;
    }
    lua_pushnil(L);
    return 1;
  });
}

// The table walks, written in Lua over the C primitives above.
const char* kPrelude = R"lua(
function rows(alias, pred)
  local first = true
  return function()
    local r = _step(alias, first)
    first = false
    while r ~= nil and pred ~= nil and not pred() do r = _step(alias, false) end
    return r
  end
end
function rows_while(alias, pred)
  local started = false
  return function()
    if started then _skip(alias) end
    started = true
    if _eof(alias) or not pred() then return nil end
    return _recno(alias)
  end
end
)lua";

// Opens the safe libraries only and installs the environment. Returns an error text or "".
std::string prepare(lua_State* L, RunContext& ctx) {
  static const luaL_Reg libs[] = {{LUA_GNAME, luaopen_base},       {LUA_TABLIBNAME, luaopen_table},
                                  {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
                                  {LUA_UTF8LIBNAME, luaopen_utf8}};
  for (const auto& lib : libs) {
    luaL_requiref(L, lib.name, lib.func, 1);
    lua_pop(L, 1);
  }
  lua_pushglobaltable(L);
  // Nothing that reaches files, loads other code or writes to the terminal.
  for (const char* name : {"dofile", "loadfile", "load", "require", "print", "collectgarbage"}) {
    lua_pushnil(L);
    lua_setfield(L, -2, name);
  }
  // The string library's metatable would hand string.dump and friends to any text; it stays,
  // but without the ability to turn functions into loadable bytes.
  lua_getglobal(L, "string");
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  // Its pattern functions count their steps against the run's budget.
  install_counted_patterns(L, charge_match, &ctx);
  lua_pop(L, 1);

  struct Fn {
    const char* name;
    lua_CFunction f;
  };
  static const Fn fns[] = {{"_o", out_text},          {"_e", out_escaped},        {"_r", out_raw},
                           {"_top", table_top},       {"_skip", table_skip},      {"_eof", table_eof},
                           {"_recno", table_recno},   {"_step", table_step},   {"urlencode", lua_urlencode}, {"urldecode", lua_urldecode},
                           {"between", lua_between},  {"trim", lua_trim<xbase::trim>},
                           {"alltrim", lua_trim<xbase::trim>}, {"ltrim", lua_trim<xbase::ltrim>},
                           {"rtrim", lua_trim<xbase::rtrim>},  {"numtext", lua_numtext}, {"html", lua_html}};
  for (const auto& fn : fns) {
    lua_pushlightuserdata(L, &ctx);
    lua_pushcclosure(L, fn.f, 1);
    lua_setfield(L, -2, fn.name);
  }
  for (const char* made : {kMadeProxies, kMadeFunctions}) {
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, made);
  }
  lua_newtable(L);
  lua_pushlightuserdata(L, &ctx);
  lua_pushcclosure(L, global_index, 1);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);

  if (luaL_loadbuffer(L, kPrelude, std::strlen(kPrelude), "=engine") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
    std::string e = lua_tostring(L, -1) ? lua_tostring(L, -1) : "engine set-up failed";
    lua_pop(L, 1);
    return e;
  }
  return {};
}

std::string error_text(lua_State* L) {
  const char* s = lua_tostring(L, -1);
  std::string e = s ? s : "error object is not a text";
  lua_pop(L, 1);
  return e;
}

// Lua's syntax errors carry its own name for the chunk; our chunk name is the template name.
std::string chunk_name(std::string_view name) { return "=" + std::string(name.empty() ? "page" : name); }

}  // namespace

PageResult PageEngine::run(std::string_view code, std::string_view template_name) const {
  PageResult result;
  try {
    RunContext ctx;
    ctx.engine = this;
    ctx.limits = limits_;
    ctx.chunk = chunk_name(template_name).substr(1);
    LuaState state(ctx);
    lua_State* L = state.get();
    if (std::string e = prepare(L, ctx); !e.empty()) {
      result.error = e;
      return result;
    }
    std::string chunk = chunk_name(template_name);
    if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != LUA_OK) {
      result.error = error_text(L);
      return result;
    }
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      result.error = error_text(L);
      if (!ctx.stopped.empty()) result.error = ctx.stopped;
      return result;
    }
    if (!ctx.stopped.empty()) {  // stopped on its last step, with nothing left to raise it
      result.error = ctx.stopped;
      return result;
    }
    result.ok = true;
    result.html = std::move(ctx.out);
  } catch (const std::exception& e) {
    result.error = std::string(template_name) + ": " + e.what();
  }
  return result;
}

PageResult PageEngine::render(std::string_view template_text, std::string_view template_name,
                              const std::filesystem::path& code_folder) {
  std::string code = code_folder.empty() ? convert(template_text) : convert_to_file(template_text, code_folder);
  return run(code, template_name);
}

namespace {

// Evaluates one expression in a prepared state; its code is preceded by newlines so that Lua
// counts the template's own line.
bool eval_in(lua_State* L, std::string_view expr, int line, const std::string& chunk, std::string& out,
             std::string& error) {
  if (xbase::trim_view(expr).empty()) {
    out.clear();
    return true;
  }
  std::string code(static_cast<std::size_t>(line > 1 ? line - 1 : 0), '\n');
  code += "return (";
  code += expr;
  code += expr.find("--") != std::string_view::npos ? "\n)" : ")";
  if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    error = error_text(L);
    return false;
  }
  int t = lua_type(L, -1);
  if (t == LUA_TTABLE || t == LUA_TFUNCTION || t == LUA_TUSERDATA || t == LUA_TTHREAD) {
    error = chunk.substr(1) + ":" + std::to_string(line) + ": the expression gives a " + lua_typename(L, t) +
            ", not a value";
    lua_pop(L, 1);
    return false;
  }
  out = value_text(L, -1);
  lua_pop(L, 1);
  return true;
}

}  // namespace

PageResult PageEngine::merge(std::string_view template_text, std::string_view template_name) const {
  PageResult result;
  try {
    std::string text(template_text);
    for (std::size_t at = text.find("<%="); at != std::string::npos; at = text.find("<%=", at + 2)) text.erase(at + 2, 1);

    RunContext ctx;
    ctx.engine = this;
    ctx.limits = limits_;
    std::string chunk = chunk_name(template_name);
    ctx.chunk = chunk.substr(1);
    LuaState state(ctx);
    lua_State* L = state.get();
    if (std::string e = prepare(L, ctx); !e.empty()) {
      result.error = e;
      return result;
    }

    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    int line = 1;
    std::size_t counted = 0;  // text before this offset has had its newlines counted
    while (true) {
      std::size_t open = text.find("<%", pos);
      if (open == std::string::npos) break;
      std::size_t close = text.find("%>", open + 2);
      if (close == std::string::npos) break;  // an unclosed tag stands as it is
      for (; counted < open; ++counted)
        if (text[counted] == '\n') ++line;
      out.append(text, pos, open - pos);
      std::string value, error;
      if (!eval_in(L, std::string_view(text).substr(open + 2, close - open - 2), line, chunk, value, error) ||
          !ctx.stopped.empty()) {
        result.error = ctx.stopped.empty() ? error : ctx.stopped;
        return result;
      }
      out += value;  // inserted once: the scan goes on after the tag, never into the value
      pos = close + 2;
    }
    out.append(text, pos, std::string::npos);
    result.ok = true;
    result.html = std::move(out);
  } catch (const std::exception& e) {
    result.error = std::string(template_name) + ": " + e.what();
  }
  return result;
}

PageResult PageEngine::evaluate(std::string_view expression, std::string_view name) const {
  PageResult result;
  try {
    RunContext ctx;
    ctx.engine = this;
    ctx.limits = limits_;
    std::string chunk = chunk_name(name);
    ctx.chunk = chunk.substr(1);
    LuaState state(ctx);
    if (std::string e = prepare(state.get(), ctx); !e.empty()) {
      result.error = e;
      return result;
    }
    std::string value, error;
    if (!eval_in(state.get(), expression, 1, chunk, value, error) || !ctx.stopped.empty()) {
      result.error = ctx.stopped.empty() ? error : ctx.stopped;
      return result;
    }
    result.ok = true;
    result.html = std::move(value);
  } catch (const std::exception& e) {
    result.error = std::string(name) + ": " + e.what();
  }
  return result;
}

}  // namespace tessarine::platform
