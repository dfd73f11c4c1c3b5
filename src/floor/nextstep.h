#pragma once

#include "messagelookup.h"

#include <QString>
#include <QVector>
#include <optional>

// The next-step instructions (partsmessages) that a good part carries to its next cell, and
// the list of them that the unloading screen shows after an Unload.

// shownext: the instruction for the part, the first row of the first lookup step of `order`
// that finds any; none when no step does. No close date applies.
std::optional<QString> shownext(Db &db, const MessageKey &part,
                                MessageOrder order = MessageOrder::RouteThenColour);
// The same from the instructions of many parts, read at once.
std::optional<QString> shownext(const MessageBook &book, const MessageKey &part,
                                MessageOrder order = MessageOrder::RouteThenColour);
MessageBook nextStepBook(Db &db, const QString &location, const QStringList &codes);

// One entry of the list: the part it is for ("description  colour") and its message.
struct NextStepEntry
{
    QString partLine;
    QString message;
};

// The next-step list of one Unload, entries in the order added.
class NextStepList
{
public:
    // Parts painted in these primers go on to a bespoke or an after-market customer.
    static inline const QString bespokePrimer = QStringLiteral("Bespoke Primer");
    static inline const QString aftermarketPrimer = QStringLiteral("AM Primer");
    static inline const QString bespokeNote = QStringLiteral("NOTE : Bespoke part!");
    static inline const QString aftermarketNote = QStringLiteral("NOTE : After Market part!");

    void clear() { m_entries.clear(); }
    // The entries of one good part: its instruction, when it has one, then the note of its
    // primer when the colour is exactly one of the two.
    void addPart(const QString &description, const QString &colour,
                 const std::optional<QString> &instruction);
    // The instruction alone, followed by a blank and its entry's number counted over every
    // entry of the list, notes included.
    void addInstruction(const QString &description, const QString &colour,
                        const QString &instruction);

    const QVector<NextStepEntry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    void add(const QString &description, const QString &colour, const QString &message);
    QVector<NextStepEntry> m_entries;
};
