/*
 * Reads desktop entries through GLib and hands them on as standard strings. load parses the key
 * file and stringKey fetches single values; readLikeGlib then expands the Exec value's field codes
 * and splits it into arguments, in that order. An error text that is not empty marks a failed
 * step, and readLikeGlib stops there.
 */
#include "common/glib_reading.h"

#include <glib.h>

#include <memory>

namespace {

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// Frees the GError after copying its message, so the caller's pointer must not be used again.
std::string takeError(GError* error)
{
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

// What GLib's launcher does to the Exec value before it splits it: with no files to hand over,
// %% gives %, and every other field code gives nothing.
std::string expandFieldCodes(const std::string& exec)
{
    // "app %u 50%%" becomes "app  50%": both characters of a code are skipped. A lone % at the
    // very end has no code letter and is kept.
    std::string expanded;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '%' && i + 1 < exec.size()) {
            if (exec[i + 1] == '%') {
                expanded += '%';
            }
            ++i;
        } else {
            expanded += exec[i];
        }
    }
    return expanded;
}

// A null `error` marks a key that may be missing: the failure is freed and an empty string
// returned, the same as for a key with an empty value.
std::string stringKey(GKeyFile* file, const char* key, std::string* error)
{
    GError* failure = nullptr;
    gchar* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, &failure);
    if (value == nullptr) {
        if (error != nullptr) {
            *error = std::string(key) + ": " + takeError(failure);
        } else {
            g_clear_error(&failure);
        }
        return {};
    }
    std::string text = value;
    g_free(value);
    return text;
}

// The key file comes back even when loading failed, so callers must look at `error` before they
// read from it.
KeyFile load(const std::string& path, std::string& error)
{
    KeyFile file(g_key_file_new());
    GError* failure = nullptr;
    if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, &failure)) {
        error = takeError(failure);
    }
    return file;
}

} // namespace

EntryReadBack readLikeGlib(const std::string& path)
{
    EntryReadBack entry;
    const KeyFile file = load(path, entry.error);
    if (!entry.error.empty()) {
        return entry;
    }
    entry.type = stringKey(file.get(), "Type", &entry.error);
    entry.name = stringKey(file.get(), "Name", &entry.error);
    entry.icon = stringKey(file.get(), "Icon", nullptr);
    entry.exec = stringKey(file.get(), "Exec", &entry.error);
    if (!entry.error.empty()) {
        return entry;
    }
    gint argc = 0;
    gchar** argv = nullptr;
    GError* failure = nullptr;
    // An Exec value that is empty after the expansion is an error too, as is an unclosed quote. On
    // success argv is GLib's memory, copied and then freed with g_strfreev.
    if (!g_shell_parse_argv(expandFieldCodes(entry.exec).c_str(), &argc, &argv, &failure)) {
        entry.error = "Exec: " + takeError(failure);
        return entry;
    }
    entry.argv.assign(argv, argv + argc);
    g_strfreev(argv);
    return entry;
}

std::string readKeyLikeGlib(const std::string& path, const std::string& key)
{
    std::string error;
    const KeyFile file = load(path, error);
    return error.empty() ? stringKey(file.get(), key.c_str(), nullptr) : std::string();
}
