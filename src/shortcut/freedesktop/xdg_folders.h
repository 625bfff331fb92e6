#pragma once

#include <filesystem>

namespace shortcut::freedesktop {

// The user's base folders by the XDG Base Directory Specification, empty when there is no home
// folder to put them in.
std::filesystem::path configHome(); // $XDG_CONFIG_HOME, ~/.config
std::filesystem::path dataHome(); // $XDG_DATA_HOME, ~/.local/share

} // namespace shortcut::freedesktop
