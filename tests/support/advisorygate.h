#pragma once

#include <QString>
#include <functional>
#include <memory>

class Db;
class TestStation;
struct DbConfig;

// Stops another station's transaction at a chosen write, on PostgreSQL, so that a second
// station can act while the first is inside it. While the gate stands, a statement that writes
// `table` (`event`: "INSERT", "UPDATE" or "DELETE") first waits for an advisory lock that the
// gate's own connection holds; open() lets it go on. Every connection that writes the table
// meanwhile waits, so a test lets only the station to stop write it. With `when` (a condition
// on OLD and NEW), only a row that meets it waits, once it is written, so other writes to the
// table pass. The destructor opens the gate and removes it.
class AdvisoryGate
{
public:
    AdvisoryGate(const TestStation &station, const QString &table,
                 const QString &event = QStringLiteral("INSERT"),
                 const QString &when = QString());
    ~AdvisoryGate();
    AdvisoryGate(const AdvisoryGate &) = delete;
    AdvisoryGate &operator=(const AdvisoryGate &) = delete;

    // Waits until `count` statements of other connections wait for a lock (the gate's or a
    // row lock), or `finished` says the watched stations are done; false when neither comes
    // within about ten seconds.
    bool waitForWaiting(int count, const std::function<bool()> &finished = {});
    void open();

private:
    void exec(const QString &sql);

    std::unique_ptr<Db> m_gate;      // holds the advisory lock
    std::unique_ptr<Db> m_watcher;   // looks at who waits
    QString m_trigger;
    QString m_table;
    bool m_open = false;
};

// Two stations on PostgreSQL, each on a connection of its own in a thread of its own: `first`
// runs until the gate stops it inside its transaction, then `second` runs; the gate opens once
// `second` waits for a lock or is done, and both finish. False (the gate opened, both
// finished) when `first` never reached the gate or `second` neither waited nor finished.
bool runInterleaved(AdvisoryGate &gate, const DbConfig &config,
                    const std::function<void(Db &)> &first,
                    const std::function<void(Db &)> &second);
