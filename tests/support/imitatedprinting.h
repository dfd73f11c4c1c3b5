#pragma once

#include "platform/printers.h"

#include <QList>

// The print server imitated for one scope: the test sets what it answers, and reads what it
// was asked and which jobs it took. The system's print server comes back when the scope ends.
struct PrintServerScript
{
    PrintAnswer server = PrintAnswer::Done;   // ServerDown, NoAnswer: every request fails so
    QString serverReason;
    QStringList printers;
    QString defaultPrinter;
    PrintAnswer jobs = PrintAnswer::Done;     // Refused, NoAnswer: the printers take no job
    QString jobReason;
    QPageLayout page;                         // every printer's paper

    struct Job
    {
        QString printer;
        QString title;
        QByteArray pdf;
    };
    int lookUps = 0;
    int submits = 0;      // jobs sent, taken or not
    QList<Job> taken;
};

class ImitatedPrinting
{
public:
    ImitatedPrinting();
    ~ImitatedPrinting();
    ImitatedPrinting(const ImitatedPrinting &) = delete;
    ImitatedPrinting &operator=(const ImitatedPrinting &) = delete;

    PrintServerScript &server() { return m_script; }
    PrintServerScript *operator->() { return &m_script; }

private:
    PrintServerScript m_script;
};
