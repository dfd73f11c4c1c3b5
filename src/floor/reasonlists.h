#pragma once

#include <QString>
#include <QStringList>

class QListWidget;
class QWidget;

// The reason lists of the loading screen's questions (missed position, out of sequence,
// downtime) and how a question is laid over its screen.

// A list of reasons in the questions' face; places in twips.
QListWidget *addReasonList(QWidget *parent, const char *name, int left, int top, int width,
                           int height);
// The entries, none of them chosen.
void fillReasonList(QListWidget &list, const QStringList &entries);
// The selected entry; empty when none is selected.
QString selectedReason(const QListWidget &list);
// Shows a frame at a place in twips, on top of the controls beside it.
void showOver(QWidget &frame, int left, int top);
