#pragma once

// The user's XDG base folders pointed into a temporary folder for one test, and put back after.

#include "common/scoped_variable.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <filesystem>
#include <string>
#include <vector>

class XdgSandbox {
public:
    XdgSandbox()
        : m_config("XDG_CONFIG_HOME", QFile::encodeName(configHome()))
        , m_data("XDG_DATA_HOME", QFile::encodeName(dataHome()))
    {
    }

    // Check this before using the paths: if the folder could not be made, filePath() gives an
    // empty string and autostart() becomes "/autostart".
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString configHome() const { return m_dir.filePath(QStringLiteral("config")); }
    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }
    QString autostart() const { return configHome() + QStringLiteral("/autostart"); }
    QString applications() const { return dataHome() + QStringLiteral("/applications"); }

private:
    QTemporaryDir m_dir; // first: the variables below name folders inside it
    ScopedVariable m_config;
    ScopedVariable m_data;
};

std::filesystem::path toPath(const QString& text);

QString toQString(const std::filesystem::path& path);

std::vector<std::string> toStrings(const QStringList& list);

QStringList toList(const std::vector<std::string>& strings);
