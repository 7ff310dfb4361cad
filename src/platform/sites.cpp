/*
 * Looks up the address prefix for a kind of site in a table in the home folder, falls back to a
 * built-in default, and takes host names apart. site_prefix() asks site_setting() first and uses
 * default_site_prefix() when that yields nothing usable. site_setting() keeps no copy between
 * calls but opens the table anew, so a lookup costs a walk through its rows.
 */
#include "platform/sites.h"

#include "xbase/session.h"
#include "xbase/table.h"
#include "xbase/text.h"

namespace tessarine::platform {

const std::vector<std::string>& site_kinds() {
  static const std::vector<std::string> kinds{"publisher", "catechism", "biblestudy", "broadcaster", "passage",
                                              "biblemap",  "textlibrary", "classics",  "maker"};
  return kinds;
}

std::string default_site_prefix(std::string_view kind) {
  return "https://" + xbase::lower(xbase::trim(kind)) + ".example";
}

std::optional<std::string> site_setting(const std::filesystem::path& home_folder, std::string_view name) {
  std::string wanted = xbase::trim(name);
  try {
    xbase::Session lookup(home_folder);
    std::filesystem::path file = lookup.path_of(kSitesTable);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    auto table = xbase::Table::open(file, xbase::OpenMode::ReadOnly);
    for (std::size_t r = 1; r <= table->record_count(); ++r) {
      if (table->deleted(r)) continue;
      if (!xbase::iequal(xbase::trim(table->get(r, "kind").text()), wanted)) continue;
      std::string value = xbase::trim(table->get(r, "prefix").text());
      // The first undeleted row of the name decides: a blank prefix ends the search, and a later
      // row of the same name is not read.
      if (value.empty()) break;
      return value;
    }
  } catch (const std::exception&) {
    // A damaged settings table must not stop a page or a download: the defaults stand in.
  }
  return std::nullopt;
}

std::string site_prefix(const std::filesystem::path& home_folder, std::string_view kind) {
  std::optional<std::string> prefix = site_setting(home_folder, kind);
  if (prefix) {
    while (!prefix->empty() && prefix->back() == '/') prefix->pop_back();
    // A prefix of slashes alone is empty by now and gives way to the default.
    if (!prefix->empty()) return *prefix;
  }
  return default_site_prefix(xbase::trim(kind));
}

std::string site_prefix(const xbase::Session& session, std::string_view kind) {
  return site_prefix(session.folder(), kind);
}

void write_sites(const std::filesystem::path& home_folder, const std::map<std::string, std::string>& prefixes) {
  std::vector<xbase::FieldDef> fields{{"kind", xbase::FieldType::Character, 20, 0},
                                      {"prefix", xbase::FieldType::Character, 120, 0}};
  auto table = xbase::Table::create(home_folder / kSitesTable, fields);
  for (const auto& [kind, prefix] : prefixes) {
    std::size_t r = table->append_blank();
    table->put(r, "kind", xbase::Value(kind));
    table->put(r, "prefix", xbase::Value(prefix));
  }
}

std::string prefix_host(std::string_view prefix) {
  std::size_t at = prefix.find("://");
  std::string_view rest = at == std::string_view::npos ? prefix : prefix.substr(at + 3);
  return std::string(rest.substr(0, rest.find('/')));
}

bool host_by_number(std::string_view host) {
  // A bracket opens an IPv6 address, whose own colons would mislead the port cut below.
  if (host.starts_with('[')) return true;
  std::string_view h = host.substr(0, host.find(':'));
  return !h.empty() && h.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::string domain_suffix(std::string_view host) {
  if (host_by_number(host)) return std::string(host);
  std::string_view h = host.substr(0, host.find(':'));
  std::size_t dot = h.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(h.substr(dot));
}

}  // namespace tessarine::platform
