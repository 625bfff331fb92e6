/*
 * Converts paths and text lists between Qt and the standard library, paths by way of UTF-16 and
 * list entries by way of UTF-8, keeping the order of the entries.
 */
#include "common/xdg_sandbox.h"

std::filesystem::path toPath(const QString& text)
{
    return std::filesystem::path(text.toStdU16String());
}

QString toQString(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

std::vector<std::string> toStrings(const QStringList& list)
{
    std::vector<std::string> strings;
    for (const QString& text : list) {
        strings.push_back(text.toStdString());
    }
    return strings;
}

QStringList toList(const std::vector<std::string>& strings)
{
    QStringList list;
    for (const std::string& text : strings) {
        list << QString::fromStdString(text);
    }
    return list;
}
