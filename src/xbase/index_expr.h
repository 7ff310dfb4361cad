// Key expressions and FOR conditions of index tags, as index files hold them: a field,
// UPPER(), STR(), DTOS(), literals and concatenation with "+"; conditions compare such terms
// and join them with .AND., .OR. and .NOT. (DELETED() too). Anything else cannot be evaluated
// and throws XbaseError saying so.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "xbase/record_codec.h"
#include "xbase/table.h"

namespace tessarine::xbase {

enum class KeyType { Character, Numeric, Date, Logical };

struct KeyExpression {
  KeyType type = KeyType::Character;
  int length = 0;  // key bytes in an index file
  int field = -1;  // the field when the expression is one field alone
  std::function<Value(const detail::Record&)> eval;
};

// Compiled against a table's fields; evaluated over one of its records.
KeyExpression compile_key(const detail::RecordCodec& fields, std::string_view expression);
std::function<bool(const detail::Record&)> compile_condition(const detail::RecordCodec& fields, std::string_view condition);

// The key bytes of a value in the tag's order, in memory and in the file (they differ for
// dates: "YYYYMMDD" in memory, the day number in the file).
IndexKey memory_key(const Value& v, KeyType type, int length);
std::string file_key(const IndexKey& memory, KeyType type);

}  // namespace tessarine::xbase
