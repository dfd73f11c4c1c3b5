/*
 * Looks up a part's next-step instruction and builds the list of entries the unloading screen
 * shows. Both shownext overloads take the "message" text of the first row found, one by querying
 * partsmessages and one from a MessageBook read beforehand. NextStepList turns each part into its
 * entries.
 */
#include "nextstep.h"

namespace {

std::optional<QString> firstMessage(const Recordset &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().text(QStringLiteral("message"));
}

} // namespace

std::optional<QString> shownext(Db &db, const MessageKey &part, MessageOrder order)
{
    return firstMessage(findMessages(db, QStringLiteral("partsmessages"), part, order));
}

std::optional<QString> shownext(const MessageBook &book, const MessageKey &part,
                                MessageOrder order)
{
    return firstMessage(book.find(part, order));
}

MessageBook nextStepBook(Db &db, const QString &location, const QStringList &codes)
{
    return MessageBook(db, QStringLiteral("partsmessages"), location, codes);
}

void NextStepList::addPart(const QString &description, const QString &colour,
                           const std::optional<QString> &instruction)
{
    if (instruction)
        addInstruction(description, colour, *instruction);
    // The colour can match only one primer, so a part adds at most one note, always after its
    // instruction.
    if (colour == bespokePrimer)
        add(description, colour, bespokeNote);
    if (colour == aftermarketPrimer)
        add(description, colour, aftermarketNote);
}

void NextStepList::addInstruction(const QString &description, const QString &colour,
                                  const QString &instruction)
{
    // The number counts every entry already listed. An instruction, then a bespoke note, then a
    // second part's instruction numbers that second instruction 3.
    const qsizetype number = m_entries.size() + 1;
    add(description, colour, instruction + QLatin1Char(' ') + QString::number(number));
}

void NextStepList::add(const QString &description, const QString &colour,
                       const QString &message)
{
    // Two blanks separate description and colour in the part line.
    m_entries.append({description + QStringLiteral("  ") + colour, message});
}
