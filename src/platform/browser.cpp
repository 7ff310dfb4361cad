/*
 * Dispatches calls from a page's script to registered window methods, asks the callback whether a
 * navigation may go ahead, and takes navigation targets apart. Methods sit in one map under
 * upper-case names, so registration and lookup must fold names alike.
 */
#include "platform/browser.h"

#include <cctype>

#include "xbase/text.h"

namespace tessarine::platform {

void Browser::register_method(std::string_view name, WindowMethod method, Call call) {
  // Registering a name again, in whatever case, replaces the earlier method.
  methods_[xbase::upper(name)] = Method{std::move(method), call};
}

bool Browser::has_method(std::string_view name) const { return methods_.count(xbase::upper(name)) != 0; }

std::optional<std::string> Browser::call_method(std::string_view name, const std::vector<std::string>& args) {
  auto it = methods_.find(xbase::upper(name));
  // An entry holding an empty function answers like an unknown name; calling it would throw.
  if (it == methods_.end() || !it->second.run) return std::nullopt;
  if (it->second.call == Call::AfterReturn) {
    // Copies the function and arguments, because the caller's `args` may be gone when the work
    // runs; the method's own result is dropped.
    post([run = it->second.run, args] { run(args); });
    return std::string();
  }
  return it->second.run(args);
}

std::vector<std::string> Browser::method_names() const {
  std::vector<std::string> names;
  for (const auto& [name, method] : methods_) names.push_back(name);
  return names;
}

bool Browser::before_navigate(const std::string& url) {
  bool cancel = false;
  // Without a callback, `cancel` stays false and the navigation proceeds.
  if (before_navigate_) before_navigate_(url, cancel);
  return cancel;
}

std::string navigation_target(std::string_view target) {
  std::size_t end = target.size();
  while (end > 0 && (target[end - 1] == ' ' || target[end - 1] == '\t')) --end;
  return std::string(target.substr(0, end));
}

bool has_scheme(std::string_view target) {
  // A scheme is two or more letters (digits, "+", "-", "." after the first) before ":"; one
  // letter is a drive ("c:\temp.htm").
  std::size_t colon = target.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(target[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(target[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

FileTarget split_file_target(std::string_view target) {
  std::string t = navigation_target(target);
  if (has_scheme(t)) return {t, {}};
  // The last "#" splits, so "a#b.htm#top" gives "a#b.htm" and "top".
  std::size_t hash = t.rfind('#');
  if (hash == std::string::npos) return {t, {}};
  return {t.substr(0, hash), t.substr(hash + 1)};
}

}  // namespace tessarine::platform
