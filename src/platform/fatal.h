#pragma once

#include <QString>
#include <stdexcept>

// A fault in the station's start-up configuration (a settings file that must be there, the
// first connection to the shared database). The program shows the message once and ends.
class FatalError : public std::runtime_error
{
public:
    explicit FatalError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The start-up message for a settings file at fault: it names the file and the reason
// ("was not found", ...).
QString settingsFileFault(const QString &path, const QString &reason);
// The same for a file that is empty or cannot be read.
QString unreadableSettingsFile(const QString &path);
