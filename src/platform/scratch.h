// The user's private scratch folder, where the fixed drive-letter scratch files of the old
// program ("c:\temp.htm", "c:\temp.txt") live. A shared folder such as /tmp would let another
// user plant or read them, so the folder is created with mode 0700 and checked to be ours.
#pragma once

#include <filesystem>
#include <string_view>

namespace tessarine::platform {

// $XDG_RUNTIME_DIR/tessarine, else ~/.cache/tessarine/scratch, else $TMPDIR/tessarine-<uid>
// (/tmp when TMPDIR is unset); created when missing. Throws std::runtime_error when the folder is
// a link, is not a folder, or belongs to another user.
std::filesystem::path scratch_folder();

// Maps a scratch name to its file in the scratch folder: "c:\temp.htm" and "temp.htm" both give
// <scratch>/temp.htm (drive letter and folders dropped, name kept as written).
std::filesystem::path scratch_file(std::string_view name);

// A folder of this process's own in the scratch folder, for the tables it builds for itself alone;
// made at the first call and removed when the process ends. The process holds a lock on it for as
// long as it lives, so that the folders of processes that ended without removing theirs (a crash,
// a kill) are recognised and removed by the next call of any program.
std::filesystem::path own_folder();
// The own folder that the process of that number has (or had), made or not.
std::filesystem::path own_folder_of(long long pid);

}  // namespace tessarine::platform
