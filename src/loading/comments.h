#pragma once

#include "platform/db.h"

#include <QLineEdit>
#include <QString>
#include <optional>

class FlexGrid;

// Operator comments on one position of a jig, written while its dialog is open. The loading
// screen writes them with the location "tovrane", the unloading screen with "paint unload".

// addcomment: one comments row for the part `partId` (none when no position row is chosen).
// Returns the refusal to show the operator ("Please select a row", "No comment entered"),
// or nothing when the row was written.
std::optional<QString> addcomment(Db &db, const QString &location,
                                  std::optional<qint64> partId, const QString &comment);

// The part id of a jig grid's current row, read from `idColumn`; none on the header row.
std::optional<qint64> currentPartId(const FlexGrid &grid, int idColumn);

// The comment box `mycomment`: a touch opens the on-screen keyboard with the box's text, and
// what the keyboard hands back after "OK" goes into this box only.
class CommentBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit CommentBox(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
