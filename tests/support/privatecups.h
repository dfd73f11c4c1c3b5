#pragma once

#include "scopedenv.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A print server of the test's own for one scope: the system's cupsd, run in a temporary
// folder on a socket there (nothing listens on the network), with the queues the test names.
// Each queue is a PPD printer that takes PDF as it comes, so no filter runs; the documents it
// took stay in the spool for the test to read. The client library asks this server while the
// scope lives, and the server stops when it ends. scripts/deps.sh installs cupsd (cups-daemon).
class PrivateCups
{
public:
    struct Queue
    {
        QString name;
        QString defaultPaper = QStringLiteral("A4");   // the PPD's DefaultPageSize
        bool accepting = true;
        bool isDefault = false;
    };

    explicit PrivateCups(const QList<Queue> &queues);
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Empty when the server runs; else why it does not.
    QString error() const { return m_error; }

    // Deletes a queue, as an administrator's "lpadmin -x" does. Empty, or the server's words.
    QString removeQueue(const QString &name);

    // The documents of the jobs the server took, in the order it took them.
    QList<QByteArray> documents() const;

private:
    QString start(const QList<Queue> &queues);

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    ScopedEnv m_server;
    QString m_error;
};
