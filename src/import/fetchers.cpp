#include "import/fetchers.h"

#include <system_error>

#include "xbase/table_walks.h"
#include "import/routines.h"
#include "platform/download.h"
#include "platform/scratch.h"
#include "platform/sites.h"
#include "xbase/text.h"

namespace tessarine::import {

namespace fs = std::filesystem;
using xbase::Value;

namespace {

constexpr int kUnsupportedProtocol = 1;  // the transfer library's number for it

// The file the last downurl wrote, empty when that fetch failed; mcache holds its address.
constexpr const char* kCacheFile = "mcachefile";

// Finds a folder entry without regard to case, or creates the folder under the name given.
// Returns the folder and whether it existed.
std::pair<fs::path, bool> folder_in(const fs::path& parent, const std::string& name) {
  std::error_code ec;
  fs::path found = xbase::find_file(parent, name);
  if (fs::is_directory(found, ec)) return {found, true};
  fs::create_directory(parent / name, ec);
  return {parent / name, false};
}

}  // namespace

std::string site_address(common::Env& env, std::string_view address) {
  for (const std::string& kind : platform::site_kinds()) {
    std::string def = platform::default_site_prefix(kind);
    if (address.size() < def.size() || !xbase::iequal(address.substr(0, def.size()), def)) continue;
    // Only a whole host: "https://publisher.example.org" is another site.
    if (address.size() > def.size() && address[def.size()] != '/' && address[def.size()] != '?' &&
        address[def.size()] != '#')
      continue;
    return env.site_prefix(kind) + std::string(address.substr(def.size()));
  }
  return std::string(address);
}

std::string Fetch::failure() const {
  std::string text = address + " could not be downloaded";
  if (!result.final_address.empty() && platform::address_host(result.final_address) != platform::address_host(address))
    text += " (redirected to " + result.final_address + ")";
  return text + ": " + (result.message.empty() ? std::string("it failed") : result.message);
}

std::string Fetch::redirect_note() const {
  if (result.final_address.empty() || platform::address_host(result.final_address) == platform::address_host(address))
    return {};
  return address + " came from " + result.final_address;
}

Fetch tsgrabfile(common::Env& env, const std::string& address, const fs::path& target) {
  Fetch fetch;
  fetch.address = site_address(env, xbase::trim(address));
  auto cancel = [&env] { return platform::cancel_pressed(env.progress_view); };
  if (cancel()) throw platform::Cancelled();
  // A table's address must not reach a local file or another protocol.
  if (platform::is_web_address(fetch.address)) {
    platform::DownloadOptions options = platform::download_options(env.home());
    options.cancelled = cancel;
    fetch.result = platform::CurlDownloader(options).download(fetch.address, target);
  } else {
    fetch.result.code = kUnsupportedProtocol;
    fetch.result.message = "only http and https addresses are fetched";
  }
  if (fetch.result.cancelled) {
    env.ui.transient("");
    throw platform::Cancelled();
  }
  // A page that another host sent is named; the next message replaces the note.
  env.ui.transient(fetch.ok() ? fetch.redirect_note() : std::string());
  return fetch;
}

std::string shown_address(common::Env& env, std::string_view address) {
  std::string host = platform::prefix_host(env.site_prefix("publisher"));
  std::string suffix = platform::domain_suffix(host);
  if (!suffix.empty() && xbase::icontains(address, suffix)) return host;
  // Another address by number is named by its own host, as the publisher's is.
  if (std::string own = platform::prefix_host(address);
      address.find("://") != std::string_view::npos && platform::host_by_number(own))
    return own;
  for (const char* s : {".COM", ".NET", ".EDU", ".ORG"}) {
    std::size_t at = xbase::ifind(address, s);
    if (at != std::string::npos) return std::string(address.substr(0, at + 5));
  }
  return std::string(address.substr(0, 20));
}

Fetch downurl(common::Env& env, const std::string& address, const fs::path& target) {
  std::string last = env.state.vars.str("mcache");
  std::string written = env.state.vars.str(kCacheFile);
  std::error_code ec;
  // The page is reused only when the last fetch of it succeeded into this same file and the
  // file is still there; otherwise the caller would read a missing page or another one.
  bool same_page = !written.empty() && fs::equivalent(written, target, ec) && !ec && fs::file_size(target, ec) > 0 && !ec;
  bool skip = xbase::search_equal(last, address) && (same_page || !platform::is_web_address(address));
  Fetch fetch;
  fetch.address = site_address(env, xbase::trim(address));
  if (!skip) {
    try {
      fs::remove(platform::scratch_file("c:\\temp.htm"), ec);
    } catch (const std::exception&) {
      // No scratch folder: there is no scratch page to delete either.
    }
    // Named as the site it really comes from.
    env.ui.transient("Downloading from... " + shown_address(env, site_address(env, address)));
    fetch = tsgrabfile(env, address, target);
    env.state.vars.set(kCacheFile, Value(fetch.ok() ? target.string() : std::string()));
  }
  env.state.vars.set("mcache", Value(address));
  return fetch;
}

std::string page_file_name(std::string_view link) {
  std::string_view l = xbase::trim_view(link);
  std::size_t cut = l.find_first_of("?#");
  if (cut != std::string_view::npos) l = l.substr(0, cut);
  std::size_t slash = l.rfind('/');
  std::string name(slash == std::string_view::npos ? l : l.substr(slash + 1));
  if (slash != std::string_view::npos) {
    std::size_t scheme = l.find("://");
    // "https://host" has no path: the page is the site's own index.
    if (scheme != std::string_view::npos && slash < scheme + 3) name.clear();
  }
  if (name.empty()) return "index.htm";
  for (char& c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '_' || c == '-';
    if (!plain) c = '_';
  }
  if (name[0] == '.') name[0] = '_';
  return name;
}

fs::path download_folder(common::Env& env, std::string_view name) {
  fs::path download = folder_in(env.home(), "download").first;
  return folder_in(download, xbase::trim(name)).first;
}

std::string tcenc2down(common::Env& env, std::string_view name) {
  auto& s = env.session;
  xbase::WorkArea& writings = s.use("writings");
  s.select("writings");
  std::string wanted = xbase::upper(xbase::trim(name));
  // The name becomes a folder: only a plain routine name may (an empty one would also match
  // every writing).
  std::size_t row = 0;
  if (is_plain_routine_name(name)) {
    const xbase::Table& t = writings.table();
    int routine = xbase::field_of(t, "routine");
    for (std::size_t r = 1, n = t.record_count(); r <= n && row == 0; ++r) {
      if (s.hide_deleted() && t.deleted(r)) continue;
      if (xbase::upper(t.get(r, routine).text()).starts_with(wanted)) row = r;
    }
  }
  if (row == 0) {
    env.ui.message(std::string(name) + " not found");
    return {};
  }
  writings.go(row);

  std::error_code ec;
  auto [download, had_download] = folder_in(env.home(), "download");
  if (had_download) env.ui.transient("\"" + download.string() + "\" exists");
  auto [folder, had_folder] = folder_in(download, xbase::trim(name));
  if (had_folder) env.ui.transient("\"" + folder.string() + "\" exists");

  std::string link = xbase::trim(writings.str("link"));
  env.ui.transient("Downloading " + link);
  fs::path target = folder / page_file_name(link);
  if (Fetch fetch = tsgrabfile(env, link, target); !fetch) {
    // An older copy of the page may still lie there; it must not pass for this download.
    env.ui.message(fetch.failure());
    return {};
  }
  return target.string();
}

}  // namespace tessarine::import
