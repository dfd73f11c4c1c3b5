#pragma once

#include "assembly/partrows.h"

#include <QFont>
#include <QObject>
#include <QRect>
#include <QVector>

class QLabel;
class QLineEdit;
class QWidget;

// Where a screen puts the controls of a row: the left edge and size, in twips, of each (the
// top of each rect is not used: every control of row k stands at the panel's top of row k).
struct PartRowColumns
{
    QRect label;    // Label5(k): the row's caption
    QRect status;   // jigstatus(k): the planned part's status
    QRect stock;    // availableparts(k): the stock count
    QRect part;     // selectedpart(k): the part put on the row
    // Whether a mouse press on selectedpart(k) toggles the row's green mark (else the box is
    // disabled, as on the screens that accept no row without a part).
    bool markable = true;
};

// The controls of the part-row panel: the arrays Label5, jigstatus, availableparts and
// selectedpart inside the panel's frame, shown from the panel's rules. Elements 0 and 1 are
// there from the start; further ones are made when a car needs them and then kept. The
// controls only show the rows; nothing is read back from them.
class PartRowView : public QObject
{
    Q_OBJECT
public:
    PartRowView(QWidget *frame, const PartRowColumns &columns, const PartRowPanel &panel);

    // Every row as the panel holds it: texts, colours and tops; the elements beyond the last
    // row are hidden.
    void refresh();
    // The tops only (after "UP" or "DOWN").
    void redoit();

    // The number of elements of each array made so far.
    int elements() const { return int(m_labels.size()); }

signals:
    // A mouse button was pressed on selectedpart(k).
    void markPressed(int k);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addElement();
    void showRow(int k);

    QWidget *m_frame;
    PartRowColumns m_columns;
    const PartRowPanel &m_panel;
    QVector<QLabel *> m_labels;
    QVector<QLineEdit *> m_status;
    QVector<QLineEdit *> m_stock;
    QVector<QLineEdit *> m_parts;
};
