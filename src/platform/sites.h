// The outside sites are settings: table "sites.dbf" in the home folder, one row per kind of site,
// holding its scheme-and-host prefix ("https://host" without a closing "/"). Code names a site by
// its kind, never by its host, so tests can point every kind at a server on 127.0.0.1.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessarine::xbase {
class Session;
}

namespace tessarine::platform {

inline constexpr const char* kSitesTable = "sites.dbf";

// "publisher", "catechism", "biblestudy", "broadcaster", "passage", "biblemap", "textlibrary",
// "classics", "maker".
const std::vector<std::string>& site_kinds();

// The prefix for a kind: the trimmed `prefix` of its row in the home folder's sites table, with
// trailing "/" removed; "https://<kind>.example" when the table, the row or its prefix is missing.
// Kinds are compared without regard to case.
std::string site_prefix(const std::filesystem::path& home_folder, std::string_view kind);
std::string site_prefix(const xbase::Session& session, std::string_view kind);  // the session's folder
std::string default_site_prefix(std::string_view kind);

// A setting kept in the same table beside the sites, by its name in `kind` ("stall": the
// downloads' stall limit in seconds): the trimmed `prefix` of its row, nothing when there is none.
std::optional<std::string> site_setting(const std::filesystem::path& home_folder, std::string_view name);

// The host of a scheme-and-host prefix or an address ("https://host:port/x" gives "host:port").
std::string prefix_host(std::string_view prefix);

// A host given by number (192.0.2.7, [2001:db8::1]), its port left out: it has no domain.
bool host_by_number(std::string_view host);

// The domain suffix of a host: its last dot and what follows it, its port left out (empty when it
// has no dot). A host by number has no domain: the whole host stands for it, as its last part
// (".1") would be found in any other address by number.
std::string domain_suffix(std::string_view host);

// Writes (replacing) the sites table with one row per kind given; used by set-up and tests.
void write_sites(const std::filesystem::path& home_folder, const std::map<std::string, std::string>& prefixes);

}  // namespace tessarine::platform
