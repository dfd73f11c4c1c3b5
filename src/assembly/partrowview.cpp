/*
 * Builds the controls of each panel row inside a frame and keeps them in step with a PartRowPanel,
 * which it reads but never writes. Each Element holds one row's caption label and part box, plus
 * the status box, stock box, mark toggle and defect button when the PartRowColumns give them. All
 * of an element's controls are made together and then kept. refresh grows the element list to the
 * panel's last row, writes texts and colours from each PartRow, hides the rest and calls redoit,
 * which only moves each control to the panel's top for its row. Toggle clicks, defect clicks and
 * mouse presses on a part box come out as signals carrying the row index.
 */
#include "partrowview.h"

#include "platform/controls.h"
#include "platform/screenunits.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// Used for a planned status that is ok or not, for a row's green mark and, in red, for the cross
// of the defect picture.
const QColor okGreen(0, 255, 0);
const QColor notOkRed(255, 0, 0);

// The inspector's marks as selectedpart shows them.
const QColor rejectRed(200, 0, 0);
const QColor recoverGreen(0, 200, 0);
const QColor reworkYellow(200, 200, 0);

// The switch has no default, so a value outside the three marks falls through to the closing
// return and shows as reject red.
QColor markColour(InspectionMark mark)
{
    switch (mark) {
    case InspectionMark::Reject: return rejectRed;
    case InspectionMark::Recover: return recoverGreen;
    case InspectionMark::Rework: return reworkYellow;
    }
    return rejectRed;
}

// Made both when a label is built and again on each showRow, where formFont adjusts it for that
// label.
QFont captionFont()
{
    return stationFont(QStringLiteral("Arial Narrow"), 18, true);
}

// The background of a text box in every state: the status and count boxes are disabled, and
// their colour is what the operator reads. Their text stays black to be read on it.
void paintBox(QLineEdit *box, const QColor &colour)
{
    // Setting Base and Text in all three colour groups keeps the colour when a box is disabled or
    // its window is inactive; a box painted only in the Active group would show the style's
    // colours in the other states.
    QPalette palette = box->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    box->setPalette(palette);
}

// Only the rect's left and size are used; the top comes from the panel. Boxes start hidden, and
// showRow shows them.
QLineEdit *addRowBox(QWidget *frame, const QString &name, const QRect &place, int top)
{
    auto *box = new QLineEdit(frame);
    box->setObjectName(name);
    placeControl(box, place.left(), top, place.width(), place.height());
    box->hide();
    return box;
}

// The button starts hidden and with no caption; showRow writes the toggle's caption.
QPushButton *addRowButton(QWidget *frame, const QString &name, const QRect &place, int top)
{
    QPushButton *button = addButton(frame, name, QString(), std::nullopt,
                                    {place.left(), top, place.width(), place.height()});
    button->hide();
    return button;
}

// Skips null controls, which are those of columns the screen lacks.
void placeAt(QWidget *w, const QRect &column, int top)
{
    if (w)
        placeControl(w, column.left(), top, column.width(), column.height());
}

} // namespace

// The pixmap is 6 pixels smaller than the button each way and the part is inset 3 more. For
// example, a 40×30 button gets a 34×24 icon whose grey part runs from (3,3) to (31,21), with the
// cross drawn corner to corner. The button must already have its size, as addRowButton gives it;
// the painter ends before the pixmap becomes the icon.
void setDefectPicture(QPushButton *button)
{
    const QSize size = button->size() - QSize(6, 6);
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF part = QRectF(picture.rect()).adjusted(3, 3, -3, -3);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRoundedRect(part, 3, 3);
    painter.setPen(QPen(notOkRed, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(part.topLeft(), part.bottomRight());
    painter.drawLine(part.bottomLeft(), part.topRight());
    painter.end();
    button->setIcon(QIcon(picture));
    button->setIconSize(size);
}

// The view is a child of the frame and is deleted with it; the panel is held by reference and must
// outlive the view.
PartRowView::PartRowView(QWidget *frame, const PartRowColumns &columns,
                         const PartRowPanel &panel)
    : QObject(frame), m_frame(frame), m_columns(columns), m_panel(panel)
{
    addElement();
    addElement();
}

void PartRowView::addElement()
{
    // The new element's index is the count so far, so the third element gets names such as
    // Label5_2 and the top of row 2.
    const int k = elements();
    const QString index = QLatin1Char('_') + QString::number(k);
    const int top = m_panel.top(k);
    Element e;
    e.label = addCaption(m_frame, QStringLiteral("Label5") + index, QString(), captionFont(),
                         Qt::black,
                         {m_columns.label.left(), top, m_columns.label.width(),
                          m_columns.label.height()});
    e.label->hide();

    // A null rect leaves the field null, and hideRow, showRow and redoit each check for that.
    if (!m_columns.status.isNull()) {
        e.status = addRowBox(m_frame, QStringLiteral("jigstatus") + index, m_columns.status,
                             top);
        e.status->setEnabled(false);
    }
    if (!m_columns.stock.isNull()) {
        e.stock = addRowBox(m_frame, QStringLiteral("availableparts") + index, m_columns.stock,
                            top);
        e.stock->setEnabled(false);
        paintBox(e.stock, Qt::white);
    }
    if (!m_columns.toggle.isNull()) {
        e.toggle = addRowButton(m_frame, QStringLiteral("Command3") + index, m_columns.toggle,
                                top);
        // k is captured by value, so each button reports its own row.
        connect(e.toggle, &QPushButton::clicked, this, [this, k] { emit togglePressed(k); });
    }

    e.part = addRowBox(m_frame, QStringLiteral("selectedpart") + index, m_columns.part, top);
    // The operator puts a part on a row by scanning it, never by typing here.
    e.part->setReadOnly(true);
    // With markable false the box is disabled, and a disabled widget gets no mouse presses, so
    // markPressed is never emitted for it.
    e.part->setEnabled(m_columns.markable);
    e.part->installEventFilter(this);
    paintBox(e.part, Qt::white);

    if (!m_columns.picture.isNull()) {
        e.picture = addRowButton(m_frame, QStringLiteral("Command7") + index, m_columns.picture,
                                 top);
        setDefectPicture(e.picture);
        e.picture->setToolTip(QStringLiteral("Record a defect of this part"));
        connect(e.picture, &QPushButton::clicked, this, [this, k] { emit picturePressed(k); });
    }
    // Appended only once all its controls exist, so elements() counts only complete rows.
    m_elements.append(e);
}

// For example, with two elements and last row 4 the loop adds elements 2, 3 and 4; rows 0 to 4 are
// then shown and any element past 4 is hidden. A last row below 0 hides every element.
void PartRowView::refresh()
{
    while (elements() <= m_panel.lastrow())
        addElement();
    for (int k = 0; k < elements(); ++k) {
        if (k <= m_panel.lastrow())
            showRow(k);
        else
            hideRow(k);
    }
    // Placing comes last, so new elements and any changed tops are applied.
    redoit();
}

void PartRowView::hideRow(int k)
{
    const Element &e = m_elements.at(k);
    for (QWidget *w : {static_cast<QWidget *>(e.label), static_cast<QWidget *>(e.status),
                       static_cast<QWidget *>(e.stock), static_cast<QWidget *>(e.part),
                       static_cast<QWidget *>(e.toggle), static_cast<QWidget *>(e.picture)}) {
        if (w)
            w->hide();
    }
}

// The caption and part box are shown for every row and the status box whenever it exists. The
// stock box is shown only when the row has a stock count and is left empty otherwise.
void PartRowView::showRow(int k)
{
    const PartRow &row = m_panel.row(k);
    const Element &e = m_elements.at(k);
    e.label->setText(row.caption());
    e.label->setFont(formFont(e.label, captionFont()));
    fitCaption(e.label);
    e.label->show();

    if (e.status) {
        e.status->setText(row.plannedStatus);
        paintBox(e.status, row.plannedOk ? okGreen : notOkRed);
        e.status->show();
    }
    if (e.stock) {
        e.stock->setText(row.stock ? QString::number(*row.stock) : QString());
        e.stock->setVisible(row.stock.has_value());
    }

    e.part->setText(row.placedPart ? QString::number(*row.placedPart) : QString());
    // With a toggle column the part box shows the inspector's mark and greenMark is not used.
    // Without one the box is green only when greenMark is set and white otherwise.
    if (e.toggle) {
        e.toggle->setText(markCaption(row.mark));
        fitCaption(e.toggle);
        e.toggle->show();
        paintBox(e.part, markColour(row.mark));
    } else {
        paintBox(e.part, row.greenMark ? okGreen : Qt::white);
    }
    e.part->show();
    if (e.picture)
        e.picture->show();
}

// Moves every element, hidden ones too, without touching texts or visibility.
void PartRowView::redoit()
{
    for (int k = 0; k < elements(); ++k) {
        const int top = m_panel.top(k);
        const Element &e = m_elements.at(k);
        placeAt(e.label, m_columns.label, top);
        placeAt(e.status, m_columns.status, top);
        placeAt(e.stock, m_columns.stock, top);
        placeAt(e.toggle, m_columns.toggle, top);
        placeAt(e.part, m_columns.part, top);
        placeAt(e.picture, m_columns.picture, top);
    }
}

// Only rows up to the panel's last row that have an element are looked at, and the first match
// emits. The base call returns false, so the press still reaches the box.
bool PartRowView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int k = 0; k <= m_panel.lastrow() && k < elements(); ++k) {
            if (m_elements.at(k).part == watched) {
                emit markPressed(k);
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
