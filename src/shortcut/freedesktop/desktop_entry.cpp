#include "shortcut/freedesktop/desktop_entry.h"

namespace shortcut::freedesktop {

namespace {

bool needsNoQuoting(char c)
{
    // Bytes of non-ASCII characters fail this test too, so an argument that holds them is quoted.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("/-_.,+=:@").find(c) != std::string_view::npos;
}

std::string pathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Names and ids inside the merge file's elements.
std::string escapeXml(std::string_view text)
{
    std::string escaped;
    // One pass over the input, so the & of an inserted entity is not escaped again. Quotes stay as
    // they are: the text goes between tags, not into attributes.
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string escapeValue(std::string_view value)
{
    std::string escaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case ' ':
            // Only a blank in first place is at risk: " a b" becomes "\sa b".
            escaped += i == 0 ? "\\s" : " ";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string quote(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string quoteArgument(std::string_view argument)
{
    // An empty argument must be quoted, or it would vanish from the command line. /new stays bare,
    // while a b becomes "a b".
    bool bare = !argument.empty();
    for (const char c : argument) {
        bare = bare && needsNoQuoting(c);
    }
    return bare ? std::string(argument) : quote(argument);
}

namespace {

bool systemdRefusesAsProgram(std::string_view path)
{
    for (const char c : path) {
        if (c == '"' || c == '\'' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

} // namespace

std::string execCommand(
    const std::filesystem::path& target, const std::vector<std::string>& arguments)
{
    // The target is quoted even when it would not need it, so that a reader never takes a part
    // of it for something else. systemd, which starts the logon entries of GNOME and Plasma,
    // refuses a program whose path holds a quote, an apostrophe or a control character: such a
    // path goes to env as its first argument instead, which systemd takes. env would read a path
    // with "=" as a variable to set, so such a path stays the program itself.
    const std::string path = pathText(target);
    std::string command;
    if (systemdRefusesAsProgram(path) && path.find('=') == std::string::npos)
        command = std::string(envProgram) + ' ';
    command += quote(path);
    for (const std::string& argument : arguments) {
        command += ' ';
        command += quoteArgument(argument);
    }
    std::string withFieldCodes;
    for (const char c : command) {
        withFieldCodes += c;
        if (c == '%') {
            withFieldCodes += '%';
        }
    }
    return withFieldCodes;
}

std::string applicationEntry(const EntryText& entry)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n";
    text += "Name=" + escapeValue(entry.name) + "\n";
    text += "Exec=" + escapeValue(execCommand(entry.target, entry.arguments)) + "\n";
    if (!entry.icon.empty()) {
        text += "Icon=" + escapeValue(pathText(entry.icon)) + "\n";
    }
    text += "Terminal=false\n";
    // The window's class, which Qt takes from the program's file name, so that docks group the
    // window with the entry that started it.
    text += "StartupWMClass=" + escapeValue(pathText(entry.target.filename())) + "\n";
    if (entry.startsAtLogon) {
        // Hidden=true would mean "deleted by the user"; GNOME's session also reads its own
        // switch, which its settings tools write as false to turn an entry off.
        text += "Hidden=false\n"
                "X-GNOME-Autostart-enabled=true\n";
    }
    return text;
}

std::string directoryEntry(std::string_view name, const std::filesystem::path& icon)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Directory\n"
                       "Version=1.0\n";
    text += "Name=" + escapeValue(name) + "\n";
    if (!icon.empty()) {
        text += "Icon=" + escapeValue(pathText(icon)) + "\n";
    }
    return text;
}

// The outer menu is named Applications so that the desktop merges the submenu into its main menu.
// An entry appears only when its id is the desktop file id, so entryIds must follow from where the
// files lie below the applications folder.
std::string menuMergeFile(
    std::string_view name, std::string_view directoryId, const std::vector<std::string>& entryIds)
{
    std::string text = "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                       "<Menu>\n"
                       "  <Name>Applications</Name>\n"
                       "  <Menu>\n";
    text += "    <Name>" + escapeXml(name) + "</Name>\n";
    text += "    <Directory>" + escapeXml(directoryId) + "</Directory>\n";
    text += "    <Include>\n";
    for (const std::string& id : entryIds) {
        text += "      <Filename>" + escapeXml(id) + "</Filename>\n";
    }
    text += "    </Include>\n"
            "  </Menu>\n"
            "</Menu>\n";
    return text;
}

} // namespace shortcut::freedesktop
