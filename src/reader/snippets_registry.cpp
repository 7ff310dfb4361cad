// The snippet functions as the page templates call them. Kept apart from the functions
// themselves, so that code using only the snippets does not pull in the page engine.
#include <string>
#include <string_view>

#include "platform/page_engine.h"
#include "reader/snippets.h"

namespace tessarine::reader {

void register_snippets(platform::PageEngine& engine) {
  using Values = platform::PageEngine::Values;
  using Snippet = std::string (*)(std::string_view, std::string_view, std::string_view, long long);
  // A template passes a result row's partext, wsearch1, wsearch2 and linkparid; a missing word
  // counts as absent.
  auto bind = [](Snippet fn) {
    return [fn](const Values& args) -> Values {
      // Called once per result row: texts are read where they are, other values as text.
      std::string converted[3];
      auto text = [&](std::size_t i) -> std::string_view {
        if (i >= args.size()) return {};
        if (const auto* s = std::get_if<std::string>(&args[i].storage())) return *s;
        return converted[i] = args[i].text();
      };
      const long long id = args.size() > 3 ? args[3].integer() : 0;
      return {xbase::Value(fn(text(0), text(1), text(2), id))};
    };
  };
  engine.register_function("searchc", bind(&searchc));
  engine.register_function("searchr", bind(&searchr));
}

}  // namespace tessarine::reader
