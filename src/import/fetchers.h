// The page fetchers: a blocking fetch of one address into one file (tsgrabfile, also called
// grabfile), the same with a memory of the last address (downurl), and the download step of a
// document import routine (tcenc2down, also called tsvatican2down and tsvq3_down).
//
// Library rows hold the outside sites' addresses under their default prefixes
// ("https://publisher.example/..."); a fetch goes to the site's configured prefix instead, so the
// sites can be moved (and tests can point them at a server on 127.0.0.1). Only http and https
// addresses are fetched. A fetch writes its file whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/env.h"
#include "platform/download.h"

namespace tessarine::import {

// The address a fetch really goes to: a default site prefix replaced by the configured one.
std::string site_address(common::Env& env, std::string_view address);

// One fetch: where it went and how it ended.
struct Fetch {
  std::string address;  // the address really fetched (the configured site's)
  platform::DownloadResult result;
  bool ok() const { return result.ok(); }
  explicit operator bool() const { return ok(); }
  // "<address> could not be downloaded: <cause>", naming the host a redirect led to.
  std::string failure() const;
  // When the page came from another host than the address names: "<address> came from
  // <final address>"; else empty.
  std::string redirect_note() const;
};

// Fetches the address into the target and clears the transient message window (or names there
// the other host a redirect led to). The whole page arrives or nothing is written; an address
// that is not http or https is not fetched. The stall limit is the library's setting. Throws
// platform::Cancelled when the shown progress window's Cancel was pressed, before the fetch or
// while it ran.
Fetch tsgrabfile(common::Env& env, const std::string& address, const std::filesystem::path& target);
inline Fetch grabfile(common::Env& env, const std::string& address, const std::filesystem::path& target) {
  return tsgrabfile(env, address, target);
}

// Fetches unless the address was just handled: when the last address (mcache) begins with this
// one and that fetch wrote this same target, which is still there, nothing is fetched. Otherwise
// deletes the scratch page "c:\temp.htm", shows "Downloading from... " and the site, and fetches.
// mcache becomes the address in both cases. Returns the fetch (a success when none was needed).
Fetch downurl(common::Env& env, const std::string& address, const std::filesystem::path& target);

// The part of an address that downurl names: the publisher's host for an address on the
// publisher's domain, else the address through ".COM", ".NET", ".EDU" or ".ORG" (the first of
// them in that order that occurs) and one character more, else its first 20 characters.
std::string shown_address(common::Env& env, std::string_view address);

// The download step of a document routine. Positions writings on the first row whose routine
// begins with the name (without regard to case), makes download/<name>/ under the home folder,
// fetches the writing's link there and returns the page's path. Returns empty text, after a
// message, when no writing has the routine or the page could not be fetched.
std::string tcenc2down(common::Env& env, std::string_view name);
inline std::string tsvatican2down(common::Env& env, std::string_view name) { return tcenc2down(env, name); }
inline std::string tsvq3_down(common::Env& env, std::string_view name) { return tcenc2down(env, name); }

// The routine's download folder, download/<name>/ under the home folder; existing folders are
// found without regard to case.
std::filesystem::path download_folder(common::Env& env, std::string_view name);

// The local file name for a page address: the last part of its path, without query or fragment.
// Characters other than letters, digits, ".", "_", "-" become "_", a leading "." becomes "_", and
// an address that ends its path with "/" gives "index.htm"; so a name can never leave the folder.
std::string page_file_name(std::string_view link);

}  // namespace tessarine::import
