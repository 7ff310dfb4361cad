/*
 * Turns the text of an index key or a condition into a closure that computes it from a record, and
 * turns computed values into key bytes. A recursive-descent parser reads the text once; each
 * grammar level wraps the closures of the level below in a new one, so types and key lengths are
 * settled before a record is read. The closures hold what they need by value, since the parser is
 * a temporary that is gone when they run. memory_key gives a value its key form in memory, and
 * file_key the form for a file, which differs for dates alone.
 */
#include "xbase/index_expr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "xbase/cdx_file.h"
#include "xbase/text.h"

namespace tessarine::xbase {

using detail::Record;

namespace {

using Eval = std::function<Value(const Record&)>;

struct Node {
  KeyType type = KeyType::Character;
  // The key's width, known without a record: 8 for numbers and dates, 1 for logicals, and for text
  // the sum or the declared width of its parts.
  int length = 0;
  // Set for a bare field, with or without brackets around it, else -1: (NAME) keeps the index,
  // UPPER(NAME) does not.
  int field = -1;
  Eval eval;
};

// Names and dotted words are held in upper case, quoted text as written but without its quotes.
struct Token {
  enum Kind { End, Name, Number, Text, Op } kind = End;
  std::string text;
};

// Each level of the grammar is a method, from the loosest binding: .OR., .AND., .NOT., one
// comparison, + and -, then a single term. A method starts with tok_ on its first token and leaves
// it on the first one it does not use. So A + 1 > 5 .AND. .NOT. B groups as ((A + 1) > 5) .AND.
// (.NOT. B).
class Parser {
 public:
  Parser(const detail::RecordCodec& table, std::string_view source) : table_(table), src_(source) { next(); }

  // Starts at sum(), so a key that compares needs brackets: A = B stops at the "=" as unexpected,
  // while (A = B) is a logical key.
  Node key() {
    Node n = sum();
    expect_end();
    return n;
  }
  Node condition() {
    Node n = disjunction();
    expect_end();
    if (n.type != KeyType::Logical) fail("the condition is not true or false");
    return n;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw XbaseError("cannot evaluate \"" + std::string(src_) + "\": " + what);
  }
  void expect_end() {
    if (tok_.kind != Token::End) fail("unexpected \"" + tok_.text + "\"");
  }
  bool is_op(std::string_view op) const { return tok_.kind == Token::Op && tok_.text == op; }
  bool take(std::string_view op) {
    if (!is_op(op)) return false;
    next();
    return true;
  }

  void next() {
    while (pos_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[pos_]))) ++pos_;
    // The reset token is End, so at the end of the source further calls keep giving End.
    tok_ = {};
    if (pos_ >= src_.size()) return;
    const char c = src_[pos_];
    auto word_char = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    // The letter after the dot tells .AND. from a number such as .5. A dotted word the grammar
    // does not know still becomes an operator here and is refused by whichever method meets it.
    if (c == '.' && pos_ + 1 < src_.size() && std::isalpha(static_cast<unsigned char>(src_[pos_ + 1]))) {
      const std::size_t end = src_.find('.', pos_ + 1);
      if (end == std::string_view::npos) fail("a dotted word is not closed");
      tok_ = {Token::Op, upper(src_.substr(pos_, end + 1 - pos_))};
      pos_ = end + 1;
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && pos_ + 1 < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_ + 1])))) {
      std::size_t end = pos_;
      while (end < src_.size() && (std::isdigit(static_cast<unsigned char>(src_[end])) || src_[end] == '.')) ++end;
      tok_ = {Token::Number, std::string(src_.substr(pos_, end - pos_))};
      pos_ = end;
      return;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t end = pos_;
      while (end < src_.size() && word_char(src_[end])) ++end;
      // "alias.field" and "alias->field" name the field.
      if (end < src_.size() && (src_[end] == '.' || src_.substr(end, 2) == "->")) {
        std::size_t after = end + (src_[end] == '.' ? 1 : 2);
        if (after < src_.size() && std::isalpha(static_cast<unsigned char>(src_[after]))) {
          // Moving the start drops the alias: CUST->NAME gives the token NAME.
          pos_ = after;
          end = after;
          while (end < src_.size() && word_char(src_[end])) ++end;
        }
      }
      tok_ = {Token::Name, upper(src_.substr(pos_, end - pos_))};
      pos_ = end;
      return;
    }
    if (c == '"' || c == '\'' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const std::size_t end = src_.find(close, pos_ + 1);
      if (end == std::string_view::npos) fail("a text is not closed");
      tok_ = {Token::Text, std::string(src_.substr(pos_ + 1, end - pos_ - 1))};
      pos_ = end + 1;
      return;
    }
    // Pairs are tried before single characters, or "<=" would be read as "<" and then "=".
    for (std::string_view op : {"==", "!=", "<>", "<=", ">=", "->"}) {
      if (src_.substr(pos_, 2) == op) {
        tok_ = {Token::Op, std::string(op)};
        pos_ += 2;
        return;
      }
    }
    tok_ = {Token::Op, std::string(1, c)};
    ++pos_;
  }

  Node disjunction() {
    Node left = conjunction();
    while (take(".OR.")) {
      Node right = conjunction();
      // Checked here, when an operator joins the terms, and not for a lone term: brackets go
      // through this method too and may hold a text or a number.
      logical(left), logical(right);
      left = Node{KeyType::Logical, 1, -1, [a = left.eval, b = right.eval](const Record& t) {
                    return Value(a(t).logical() || b(t).logical());
                  }};
    }
    return left;
  }
  Node conjunction() {
    Node left = negation();
    while (take(".AND.")) {
      Node right = negation();
      logical(left), logical(right);
      left = Node{KeyType::Logical, 1, -1, [a = left.eval, b = right.eval](const Record& t) {
                    return Value(a(t).logical() && b(t).logical());
                  }};
    }
    return left;
  }
  Node negation() {
    if (take(".NOT.") || take("!")) {
      // Calls itself, so .NOT. .NOT. A is accepted, and takes a whole comparison: .NOT. A = B
      // negates the result of A = B.
      Node inner = negation();
      logical(inner);
      return Node{KeyType::Logical, 1, -1, [a = inner.eval](const Record& t) { return Value(!a(t).logical()); }};
    }
    return comparison();
  }
  void logical(const Node& n) const {
    if (n.type != KeyType::Logical) fail("a term is not true or false");
  }

  // Takes at most one comparison, so in A = B = C the second "=" is left over and the parse fails.
  Node comparison() {
    Node left = sum();
    std::string op;
    for (std::string_view o : {"==", "=", "#", "!=", "<>", "<=", ">=", "<", ">"})
      if (is_op(o)) op = std::string(o);
    if (op.empty()) return left;
    next();
    Node right = sum();
    const bool text = left.type == KeyType::Character;
    if ((left.type == KeyType::Character) != (right.type == KeyType::Character))
      fail("a text is compared with something that is not a text");
    return Node{KeyType::Logical, 1, -1, [a = left.eval, b = right.eval, op, text](const Record& t) {
                  const Value x = a(t), y = b(t);
                  int cmp;
                  bool equal;
                  if (text) {
                    const std::string xs = x.text(), ys = y.text();
                    // The order is by bytes with trailing blanks counted; the equality operators
                    // use `equal` below instead, where "==" trims both sides first.
                    cmp = xs.compare(ys);
                    equal = op == "==" ? rtrim(xs) == rtrim(ys) : search_equal(xs, ys);
                  } else {
                    const double xd = x.is_date() ? 0 : x.number(), yd = y.is_date() ? 0 : y.number();
                    // Dates are compared by their dBASE text, year first, so the order of the text
                    // is the order of the days.
                    cmp = x.is_date() || y.is_date() ? x.date().to_dbf().compare(y.date().to_dbf())
                                                     : (xd < yd ? -1 : xd > yd ? 1 : 0);
                    if (x.is_logical() || y.is_logical()) cmp = x.logical() == y.logical() ? 0 : 1;
                    equal = cmp == 0;
                  }
                  bool result;
                  if (op == "=" || op == "==") result = equal;
                  else if (op == "#" || op == "!=" || op == "<>") result = !equal;
                  else if (op == "<") result = cmp < 0;
                  else if (op == "<=") result = cmp <= 0;
                  else if (op == ">") result = cmp > 0;
                  else result = cmp >= 0;
                  return Value(result);
                }};
  }

  // Groups from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5. Texts can only be joined with +, and
  // dates and logicals not at all.
  Node sum() {
    Node left = primary();
    while (is_op("+") || is_op("-")) {
      const bool plus = is_op("+");
      next();
      Node right = primary();
      if (left.type == KeyType::Character && right.type == KeyType::Character && plus) {
        // The lengths add up to the width of the joined key: a field of 10 and a literal of 3 give
        // 13.
        left = Node{KeyType::Character, left.length + right.length, -1,
                    [a = left.eval, b = right.eval](const Record& t) { return Value(a(t).text() + b(t).text()); }};
      } else if (left.type == KeyType::Numeric && right.type == KeyType::Numeric) {
        left = Node{KeyType::Numeric, 8, -1, [a = left.eval, b = right.eval, plus](const Record& t) {
                      const double x = a(t).number(), y = b(t).number();
                      return Value(plus ? x + y : x - y);
                    }};
      } else {
        fail("terms of different types are joined");
      }
    }
    return left;
  }

  Node primary() {
    if (take("(")) {
      Node inner = disjunction();
      if (!take(")")) fail("a bracket is not closed");
      return inner;
    }
    if (tok_.kind == Token::Text) {
      // Copied before next(), which overwrites tok_.
      Value v(tok_.text);
      const int len = static_cast<int>(tok_.text.size());
      next();
      return Node{KeyType::Character, len, -1, [v](const Record&) { return v; }};
    }
    if (tok_.kind == Token::Number) {
      Value v(std::strtod(tok_.text.c_str(), nullptr));
      next();
      return Node{KeyType::Numeric, 8, -1, [v](const Record&) { return v; }};
    }
    if (is_op(".T.") || is_op(".F.")) {
      Value v(is_op(".T."));
      next();
      return Node{KeyType::Logical, 1, -1, [v](const Record&) { return v; }};
    }
    if (tok_.kind != Token::Name) fail(tok_.kind == Token::End ? "the expression ends early" : "unexpected \"" + tok_.text + "\"");
    const std::string name = tok_.text;
    next();
    // A name before a bracket is taken as a function, even when the table has a field of that
    // name.
    if (take("(")) return call(name);
    const int f = table_.index_of(name);
    if (f < 0) fail("no field named " + name);
    const FieldDef& def = table_.info(f).def;
    Node n;
    n.field = f;
    n.eval = [f](const Record& t) {
      if (!t.bytes) throw XbaseError("a field cannot stand where a fixed number is needed");
      return t.get(f);
    };
    switch (def.type) {
      case FieldType::Character: n.type = KeyType::Character, n.length = def.width; break;
      case FieldType::Numeric: case FieldType::Float: case FieldType::Integer: case FieldType::Currency:
        n.type = KeyType::Numeric, n.length = 8;
        break;
      case FieldType::Date: n.type = KeyType::Date, n.length = 8; break;
      case FieldType::Logical: n.type = KeyType::Logical, n.length = 1; break;
      // Holds for conditions as well, since their fields are read here too.
      default: fail("field " + name + " cannot be a key");
    }
    return n;
  }

  Node call(const std::string& name) {
    std::vector<Node> args;
    if (!take(")")) {
      do args.push_back(disjunction());
      while (take(","));
      if (!take(")")) fail("a bracket is not closed");
    }
    // Evaluates an argument while parsing, with a record that has no bytes; a field inside it then
    // throws instead of reading data.
    auto literal_int = [&](std::size_t i, int fallback) {
      if (args.size() <= i) return fallback;
      if (args[i].type != KeyType::Numeric) fail(name + "() takes a number there");
      return static_cast<int>(args[i].eval(Record{}).number());
    };
    if (name == "UPPER" && args.size() == 1 && args[0].type == KeyType::Character) {
      return Node{KeyType::Character, args[0].length, -1,
                  [a = args[0].eval](const Record& t) { return Value(upper(a(t).text())); }};
    }
    if (name == "STR" && !args.empty() && args.size() <= 3 && args[0].type == KeyType::Numeric) {
      // Catches a bare field as a width; one inside a sum, such as N + 1, has field -1 and is
      // caught when literal_int evaluates it.
      for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i].field >= 0) fail("STR() takes fixed widths");
      const int width = literal_int(1, 10), decimals = literal_int(2, 0);
      if (width < 1 || width > 240 || decimals < 0 || decimals > 18) fail("STR() has a bad width");
      return Node{KeyType::Character, width, -1, [a = args[0].eval, width, decimals](const Record& t) {
                    // Room for the longest result: a double has up to 309 digits before the point,
                    // and sign, point and 18 decimals make 329.
                    char buf[400];
                    const int n = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, a(t).number());
                    // snprintf returns the length the number needs, so 12345 in a width of 3 gives
                    // 5 and the key becomes "***". The key keeps its declared width either way.
                    if (n < 0 || n > width) return Value(std::string(width, '*'));
                    return Value(std::string(buf, n));
                  }};
    }
    if (name == "DTOS" && args.size() == 1 && args[0].type == KeyType::Date) {
      return Node{KeyType::Character, 8, -1, [a = args[0].eval](const Record& t) {
                    const Date d = a(t).date();
                    // An empty date becomes eight blanks, to keep the declared length of 8.
                    return Value(d.empty() ? std::string(8, ' ') : d.to_dbf());
                  }};
    }
    if (name == "DELETED" && args.empty()) {
      return Node{KeyType::Logical, 1, -1, [](const Record& t) {
        if (!t.bytes) throw XbaseError("DELETED() cannot stand where a fixed number is needed");
        return Value(t.deleted());
      }};
    }
    // Also reached by a known function whose arguments have the wrong number or type.
    fail(name + "() is not known here");
  }

  const detail::RecordCodec& table_;
  std::string_view src_;
  std::size_t pos_ = 0;
  Token tok_;
};

// The Julian day number, in integer arithmetic with the year counted from March so that a leap day
// comes last. For 2000-01-01, a = 1, y = 6799 and m = 10, which gives 2451545. An empty date gives
// 0.
std::int64_t julian_of(const Date& d) {
  if (d.empty()) return 0;
  const int a = (14 - d.month) / 12, y = d.year + 4800 - a, m = d.month + 12 * a - 3;
  return d.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

}  // namespace

KeyExpression compile_key(const detail::RecordCodec& table, std::string_view expression) {
  Node n = Parser(table, expression).key();
  if (n.length < 1 || n.length > 240) throw XbaseError("cannot evaluate \"" + std::string(expression) + "\": the key is too long");
  return KeyExpression{n.type, n.length, n.field, std::move(n.eval)};
}

// The result refers to fields by index, so it must be given records of the table it was compiled
// for.
std::function<bool(const Record&)> compile_condition(const detail::RecordCodec& table, std::string_view condition) {
  Node n = Parser(table, condition).condition();
  return [e = std::move(n.eval)](const Record& t) { return e(t).logical(); };
}

IndexKey memory_key(const Value& v, KeyType type, int length) {
  switch (type) {
    case KeyType::Character: {
      std::string s = v.text();
      // Pads or cuts to the key's width: with length 4, "AB" becomes "AB" and two blanks, and
      // "ABCDE" becomes "ABCD".
      s.resize(static_cast<std::size_t>(length), ' ');
      return s;
    }
    case KeyType::Numeric: return key_of_number(v.number());
    case KeyType::Date: return v.date().to_dbf();
    case KeyType::Logical: return v.logical() ? "T" : "F";
  }
  return {};
}

// In memory a date is its text, in a file the number key of its day number: "20000101" is written
// as the key of 2451545. Other types pass through unchanged.
std::string file_key(const IndexKey& memory, KeyType type) {
  if (type != KeyType::Date) return memory;
  return cdx::number_key(static_cast<double>(julian_of(Date::from_dbf(memory))));
}

}  // namespace tessarine::xbase
