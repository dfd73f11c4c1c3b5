/*
 * Stands in for the print system during a test. The constructor gives the print layer a
 * ScriptedPrintSystem that reads its answers from the fixture's PrintServerScript and writes
 * counters and taken jobs back into it. The destructor clears that system again. Each request
 * first passes answers(), so a server failure in the script ends every call before the printer
 * list is consulted. Lookups and submits are counted even when the server fails.
 */
#include "imitatedprinting.h"

#include <QPageSize>
#include <QSizeF>

namespace {

class ScriptedPrintSystem : public PrintSystem
{
public:
    explicit ScriptedPrintSystem(PrintServerScript &script) : m_script(script) {}

    PrinterList printers() override
    {
        PrinterList list;
        if (!answers(list))
            return list;
        list.names = m_script.printers;
        list.defaultName = m_script.defaultPrinter;
        return list;
    }

    PrinterLookup lookUp(const QString &name) override
    {
        ++m_script.lookUps;
        PrinterLookup found;
        // An empty name asks for the default. With defaultPrinter "P1" and an empty name, "P1" is
        // looked up; with no default set either, the answer is NoPrinter.
        found.name = name.isEmpty() ? m_script.defaultPrinter : name;
        if (!answers(found))
            return found;
        if (found.name.isEmpty())
            found.answer = PrintAnswer::NoPrinter;
        else if (!m_script.printers.contains(found.name))
            found.answer = PrintAnswer::Gone;
        else
            found = PrinterLookup{PrintAnswer::Done, found.name, m_script.page, QString()};
        return found;
    }

    PrintOutcome submit(const QString &printer, const QString &title,
                        const QByteArray &pdf) override
    {
        ++m_script.submits;
        PrintOutcome outcome;
        if (!answers(outcome))
            return outcome;
        if (!m_script.printers.contains(printer)) {
            outcome.answer = PrintAnswer::Gone;
        } else if (m_script.jobs != PrintAnswer::Done) {
            outcome.answer = m_script.jobs;
            outcome.reason = m_script.jobReason;
        } else {
            // A job is recorded only when the server answers, the printer is listed and jobs is
            // Done.
            m_script.taken.append({printer, title, pdf});
        }
        return outcome;
    }

private:
    // False, with the server's failure in `answer`, when the server does not answer.
    template<typename Answer>
    bool answers(Answer &answer) const
    {
        if (m_script.server == PrintAnswer::Done)
            return true;
        answer.answer = m_script.server;
        answer.reason = m_script.serverReason;
        return false;
    }

    PrintServerScript &m_script;
};

} // namespace

ImitatedPrinting::ImitatedPrinting()
{
    // A 100 x 50 mm portrait page with no margins is the paper every imitated printer reports
    // until the test sets another.
    m_script.page = QPageLayout(QPageSize(QSizeF(100, 50), QPageSize::Millimeter),
                                QPageLayout::Portrait, QMarginsF());
    setPrintSystem(std::make_unique<ScriptedPrintSystem>(m_script));
}

ImitatedPrinting::~ImitatedPrinting()
{
    // Clears the scripted system, which holds a reference to m_script, before that member is
    // destroyed.
    setPrintSystem(nullptr);
}
