// Named variables (the public variables of the program, a page method's private ones).
// Names are compared without regard to case, as the runtime does.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/text.h"
#include "xbase/value.h"

namespace tessarine::platform {

class Variables {
 public:
  void set(std::string_view name, xbase::Value v) { vars_[xbase::upper(name)] = std::move(v); }
  bool has(std::string_view name) const { return vars_.count(xbase::upper(name)) != 0; }
  const xbase::Value* find(std::string_view name) const {
    auto it = vars_.find(xbase::upper(name));
    return it == vars_.end() ? nullptr : &it->second;
  }
  xbase::Value get(std::string_view name) const {
    const xbase::Value* v = find(name);
    return v ? *v : xbase::Value();
  }
  std::string str(std::string_view name) const { return get(name).text(); }
  double num(std::string_view name) const { return get(name).number(); }
  bool logical(std::string_view name) const { return get(name).logical(); }
  void erase(std::string_view name) { vars_.erase(xbase::upper(name)); }
  void clear() { vars_.clear(); }
  // Upper-cased names and their values, in name order.
  const std::map<std::string, xbase::Value>& all() const { return vars_; }

 private:
  std::map<std::string, xbase::Value> vars_;
};

}  // namespace tessarine::platform
