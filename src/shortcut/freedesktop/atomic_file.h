#pragma once

#include <filesystem>
#include <string_view>

namespace shortcut::freedesktop {

// Writes content to file so that a reader, or a crash at any moment, sees the old file or the
// new one whole: a temporary file in the same folder, written and flushed to the disk, then
// renamed over file. The new file gets permissions & ~umask. Throws std::system_error; the
// temporary file is gone after a failure.
void writeAtomically(const std::filesystem::path& file, std::string_view content,
    std::filesystem::perms permissions);

} // namespace shortcut::freedesktop
