// The page engine on template text over a tiny library (one table with a memo, a look-up
// function, page and public variables): the script road, the merge road and one expression.
// Every outcome is a page or an error; a crash, a hang or undefined behaviour is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/page_engine.h"
#include "xbase/session.h"
#include "xbase/table.h"

using namespace tessarine;

namespace {

struct Library {
  std::unique_ptr<xbase::Session> session;
  platform::Variables publics, privates;
  platform::PageEngine engine;

  Library() {
    const auto& folder = fuzz::scratch_folder();
    auto t = xbase::Table::create(folder / "sections.dbf", {{"sectionid", xbase::FieldType::Numeric, 10, 0},
                                                            {"subtitle1", xbase::FieldType::Character, 20, 0},
                                                            {"notes", xbase::FieldType::Memo, 10, 0}});
    t->append_rows({{xbase::Value(7), xbase::Value("Chapter 1"), xbase::Value("a memo\r\nof two lines")},
                    {xbase::Value(8), xbase::Value("Chapter <2>"), xbase::Value("")}});
    t.reset();
    session = std::make_unique<xbase::Session>(folder);
    session->use("sections");
    publics.set("mtitle", xbase::Value("Tom & Jerry"));
    privates.set("lcSectionid", xbase::Value(7));
    engine.set_session(session.get());
    engine.set_public(&publics);
    engine.set_private(&privates);
    engine.register_function("searchc", [](const platform::PageEngine::Values& a) {
      return platform::PageEngine::Values{a.empty() ? xbase::Value("") : a[0]};
    });
    // Small budgets, so that a runaway input ends in milliseconds.
    engine.set_limits({.steps = 2'000'000, .memory = 32u << 20, .page = 4u << 20});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Library lib;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)lib.engine.render(text, "fuzz.pgt");
  (void)lib.engine.merge(text, "fuzz.pgt");
  (void)lib.engine.evaluate(text, "fuzz");
  lib.session->select("sections").go_top();
  return 0;
}
