#include "reader/page_lookups.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "platform/page_engine.h"
#include "xbase/session.h"
#include "xbase/text.h"

namespace tessarine::reader {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

std::string whole_number(double n) { return platform::number_text(std::trunc(n)); }

// The picture's type as a file extension: letters and digits only, so that a stray "/" or ".."
// in the table cannot put the file outside the images folder.
std::string safe_extension(std::string_view ftype) {
  std::string out;
  for (char c : xbase::trim(ftype))
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

// Whether `file` holds exactly `bytes`.
bool holds(const fs::path& file, const std::string& bytes) {
  std::error_code ec;
  if (fs::file_size(file, ec) != bytes.size() || ec) return false;
  std::ifstream in(file, std::ios::binary);
  std::string have(bytes.size(), '\0');
  return in.read(have.data(), static_cast<std::streamsize>(have.size())) && have == bytes;
}

// Puts `bytes` in `file` so that another program showing the picture at the same moment (the
// reader and the navigator share the images folder) sees the old file or the new one, never a
// part of it: a file that already holds them is left alone, any other is replaced whole.
void put_picture(const fs::path& file, const std::string& bytes) {
  if (holds(file, bytes)) return;
  fs::path part = file;
  part += "." + std::to_string(::getpid()) + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
      std::error_code ec;
      fs::remove(part, ec);
      return;
    }
  }
  std::error_code ec;
  fs::rename(part, file, ec);
  if (ec) fs::remove(part, ec);
}

bool find_image(xbase::WorkArea& images, long long id) {
  images.set_order_off();
  return images.locate([id](const xbase::WorkArea& a) { return a.id("imageid") == id; });
}

}  // namespace

std::string getimg(xbase::Session& session, long long myid) {
  xbase::Session::SelectGuard keep(session);
  if (myid == 0) return {};
  xbase::WorkArea& images = session.use("images");
  if (!find_image(images, myid)) return {};
  std::string name = "p" + whole_number(static_cast<double>(myid)) + "." + safe_extension(images.str("ftype"));
  fs::path folder = session.folder() / "images";
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::path file = folder / name;
  put_picture(file, images.get("bimage").text());
  return file.string();
}

std::string portrait(xbase::Session& session, const xbase::WorkArea& person) {
  if (person.eof() || person.num("imageid") == 0) return {};
  return getimg(session, person.id("imageid"));
}

std::string getcap(xbase::Session& session, long long myid) {
  xbase::Session::SelectGuard keep(session);
  if (myid == 0) return {};
  xbase::WorkArea& images = session.use("images");
  if (images.eof()) find_image(images, myid);
  if (images.eof()) return {};
  std::string caption = xbase::trim(images.str("bcaption"));
  std::string artist = xbase::trim(images.str("artist"));
  if (artist.rfind("Unknown", 0) == 0) artist.clear();
  double year = images.num("year");
  std::string year_part = xbase::to_int64(year) == 0 ? std::string() : whole_number(year);
  if (!artist.empty() || !year_part.empty()) caption += " [" + xbase::trim(artist + " " + year_part) + "]";
  return caption;
}

bool haswrit(xbase::Session& session, long long ppers) {
  xbase::Session::SelectGuard keep(session);
  xbase::WorkArea& writings = session.use("writings");
  return writings.locate([ppers](const xbase::WorkArea& a) { return a.id("personid") == ppers; });
}

std::string getpar2(xbase::Session& session, long long plinkparid, long long pverse2) {
  xbase::Session::SelectGuard keep(session);
  xbase::WorkArea& linkpar = session.use("linkpar");
  std::string order = linkpar.order();
  if (!linkpar.table().has_tag("linkparid")) linkpar.table().add_tag("linkparid", "linkparid");
  linkpar.set_order("linkparid");
  std::string result;
  if (linkpar.seek(Value(static_cast<double>(plinkparid)))) {
    // Both are the same field of the same table, so the padded values compare whole.
    const std::string book = linkpar.str("book");
    const long long chapter = linkpar.id("chapter");
    while (!linkpar.eof() && linkpar.num("verse") <= static_cast<double>(pverse2) && linkpar.str("book") == book &&
           // A passage ends with its chapter: the next chapter's verses are another passage.
           linkpar.id("chapter") == chapter) {
      std::string text = xbase::trim(linkpar.str("partext"));
      if (!result.empty()) result += ' ';
      result += text;
      linkpar.skip(1);
    }
  }
  linkpar.set_order(order);
  return result;
}

void register_lookups(platform::PageEngine& engine, xbase::Session& session) {
  using Values = platform::PageEngine::Values;
  auto arg = [](const Values& a, std::size_t i) { return i < a.size() ? a[i].integer() : 0LL; };
  engine.register_function("getimg", [&session, arg](const Values& a) { return Values{Value(getimg(session, arg(a, 0)))}; });
  engine.register_function("getcap", [&session, arg](const Values& a) { return Values{Value(getcap(session, arg(a, 0)))}; });
  engine.register_function("haswrit", [&session, arg](const Values& a) { return Values{Value(haswrit(session, arg(a, 0)))}; });
  engine.register_function("getpar2", [&session, arg](const Values& a) {
    return Values{Value(getpar2(session, arg(a, 0), arg(a, 1)))};
  });
}

}  // namespace tessarine::reader
