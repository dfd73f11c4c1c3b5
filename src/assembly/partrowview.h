#pragma once

#include "assembly/partrows.h"

#include <QFont>
#include <QObject>
#include <QRect>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Where a screen puts the controls of a row: the left edge and size, in twips, of each (the
// top of each rect is not used: every control of row k stands at the panel's top of row k).
// A null rect: the screen has no such column.
struct PartRowColumns
{
    QRect label;    // Label5(k): the row's caption
    QRect status;   // jigstatus(k): the planned part's status
    QRect stock;    // availableparts(k): the stock count
    QRect part;     // selectedpart(k): the part put on the row
    // Whether a mouse press on selectedpart(k) toggles the row's green mark (else the box is
    // disabled, as on the screens that accept no row without a part).
    bool markable = true;
    // The inspection columns: Command3(k), the toggle of the inspector's mark, which its
    // caption names and selectedpart(k) shows in colour; Command7(k), the button that records
    // a defect of the row's part.
    QRect toggle{};
    QRect picture{};
};

// The picture of the buttons that record a defect of a part: a part with a red cross over it.
void setDefectPicture(QPushButton *button);

// The controls of the part-row panel: the arrays Label5, jigstatus, availableparts,
// selectedpart, Command3 and Command7 (those the screen has columns for) inside the panel's
// frame, shown from the panel's rules. Elements 0 and 1 are there from the start; further ones
// are made when a car needs them and then kept. The controls only show the rows; nothing is
// read back from them.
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
    int elements() const { return int(m_elements.size()); }

signals:
    // A mouse button was pressed on selectedpart(k).
    void markPressed(int k);
    // Command3(k), the mark toggle, was clicked.
    void togglePressed(int k);
    // Command7(k), the defect button, was clicked.
    void picturePressed(int k);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The controls of one row; those without a column are null.
    struct Element
    {
        QLabel *label = nullptr;
        QLineEdit *status = nullptr;
        QLineEdit *stock = nullptr;
        QLineEdit *part = nullptr;
        QPushButton *toggle = nullptr;
        QPushButton *picture = nullptr;
    };

    void addElement();
    void showRow(int k);
    void hideRow(int k);

    QWidget *m_frame;
    PartRowColumns m_columns;
    const PartRowPanel &m_panel;
    QVector<Element> m_elements;
};
