#pragma once

#include "platform/controls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Db;
class QLabel;
class QPushButton;
struct StationSettings;

// What a screen asks the quality check with: the heading over the lines and the part's open
// quality messages.
struct QualityQuestions
{
    QString qcheading;
    QStringList qcmsg;   // in order; the dialog has lines for the first ten
};

// The open quality messages of one part, each to be confirmed by the operator before the
// work on the part goes on. The part passes when no message is left unconfirmed.
class QualityCheck
{
public:
    static constexpr int maxMessages = 10;

    // Keeps at most ten messages, in the order given.
    explicit QualityCheck(const QStringList &messages = {});

    int count() const { return int(m_messages.size()); }
    QString message(int k) const;          // k from 0; empty outside the list
    bool isConfirmed(int k) const;
    void confirm(int k);                   // once confirmed a message stays so
    bool passed() const;

private:
    QStringList m_messages;
    QList<bool> m_confirmed;
};

// The quality-check dialog `qc`: one red line per message with its "Confirm" button, green
// once confirmed, and "OK", which gives the answer qcpassed. The dialog opens its own
// database connection when it is made (a fatal Fault when the station cannot reach it).
class QualityCheckDialog : public NoEscapeDialog
{
    Q_OBJECT

public:
    QualityCheckDialog(const StationSettings &settings, const QualityQuestions &questions,
                       QWidget *parent = nullptr);
    ~QualityCheckDialog() override;

    // True once OK was pressed with every message confirmed; false until OK.
    bool qcpassed() const { return m_qcpassed; }

private:
    void buildLines();
    void layOutLines();
    void confirm(int k);
    void paintLine(int k);
    void ok();

    QualityCheck m_check;
    std::unique_ptr<Db> m_db;
    QList<QLabel *> m_lines;
    QList<QPushButton *> m_confirmButtons;
    bool m_qcpassed = false;
};

// The quality-question dialog as the calling screens use it: shows the questions and returns
// qcpassed, which is true only when OK was pressed with every message confirmed. Closing the
// window counts as not passed. Throws as the dialog's constructor does.
bool runQualityCheck(const StationSettings &settings, const QualityQuestions &questions,
                     QWidget *parent = nullptr);
