// The restore offer: writings read online whose import left a saved copy of their paragraphs in
// the download folder get their texts back without a download.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/env.h"

namespace tessarine::startup {

struct RestoreCandidate {
  std::size_t writing_recno = 0;   // row of writings
  long long writingid = 0;
  std::size_t first_paragraph = 0;  // first linkpar row of the writing, 0 when it has none
  std::filesystem::path saved;      // download/<routine>/ff.dbf
};

// Writings with a plain routine name, read online, without text in their first paragraph, and
// with a saved ff in download/<routine>/ under the folder of linkpar.
std::vector<RestoreCandidate> restore_candidates(common::Env& env);

// Asks once and restores every candidate on Yes.
void restore_offer(common::Env& env);

// Copies the saved texts into the writing's paragraphs. Returns true when every saved row was
// written (the writing is then held locally).
bool restore_writing(common::Env& env, const RestoreCandidate& candidate);

}  // namespace tessarine::startup
