#pragma once

// A desktop entry read back the way GLib's launcher reads it: the key file layer of GKeyFile,
// then the field codes expanded (no files given), then the command split by g_shell_parse_argv.
// Kept out of the Qt test files, whose keywords clash with GLib's headers.

#include <string>
#include <vector>

struct EntryReadBack {
    std::string error; // empty when the file and its Exec line were read
    std::string type;
    std::string name;
    std::string icon; // empty when there is no Icon key
    std::string exec; // the Exec value after the key file layer
    std::vector<std::string> argv;
};

EntryReadBack readLikeGlib(const std::string& file);

// A whole key file's group and keys, for the files that are no application entry.
std::string readKeyLikeGlib(const std::string& file, const std::string& key);
