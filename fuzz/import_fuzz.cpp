// The import road on a downloaded page made of the input: the code-page conversion, the HTML
// converters and the tag cleaners on its text, then one page processor or Bible chapter parser
// (chosen by the first byte) over the page saved to a file, leaving its rows in the staging
// table. A clean failure ends the program (a page with nothing in it) or is a table error; a
// crash, another exception or undefined behaviour is a fault.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "common/end_program.h"
#include "common/env.h"
#include "common/public_state.h"
#include "common/staging_table.h"
#include "fuzz_support.h"
#include "import/bible_parsers.h"
#include "import/converters.h"
#include "import/page_processors.h"
#include "import/tag_cleaners.h"
#include "xbase/session.h"

using namespace tessarine;

namespace {

struct Library {
  xbase::Session session{fuzz::scratch_folder()};
  bench::NoUi ui;
  common::PublicState state;
  common::Env env{session, ui, state};

  Library() {
    state.declare();
    state.set_home(fuzz::scratch_folder());
    common::createff(env);
  }
};

using Road = std::string (*)(common::Env&, const std::string&);
constexpr Road kRoads[] = {import::tshtmlproc, import::htmlproc, import::tsvq3_htmlproc2, import::htmlproc3,
                           import::htmlbib1,   import::htmlbibv, import::htmlbibg,        import::htmlbibc,
                           import::htmlbibx};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Library lib;
  if (size < 1) return 0;
  const Road road = kRoads[data[0] % std::size(kRoads)];
  std::string page(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string text = import::page_to_cp1252(page);
  for (auto conv : {import::htmlconv_text, import::htmlconvc_text, import::htmlbib2_text, import::htmlconv2_text,
                    import::htmlconv3_text})
    (void)conv(text);
  (void)import::notag(text);
  (void)import::nobibletag(text);
  (void)import::cccnotag(text);

  const auto file = fuzz::scratch_folder() / "page.htm";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << page;
  }
  try {
    (void)road(lib.env, file.string());
  } catch (const common::EndProgram&) {
  } catch (const xbase::XbaseError&) {
  }
  return 0;
}
