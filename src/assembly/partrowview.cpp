#include "partrowview.h"

#include "platform/controls.h"
#include "platform/screenunits.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

const QColor okGreen(0, 255, 0);
const QColor notOkRed(255, 0, 0);

QFont captionFont()
{
    return stationFont(QStringLiteral("Arial Narrow"), 18, true);
}

// The background of a text box in every state: the status and count boxes are disabled, and
// their colour is what the operator reads. Their text stays black to be read on it.
void paintBox(QLineEdit *box, const QColor &colour)
{
    QPalette palette = box->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    box->setPalette(palette);
}

QLineEdit *addRowBox(QWidget *frame, const QString &name, const QRect &place, int top)
{
    auto *box = new QLineEdit(frame);
    box->setObjectName(name);
    placeControl(box, place.left(), top, place.width(), place.height());
    box->hide();
    return box;
}

} // namespace

PartRowView::PartRowView(QWidget *frame, const PartRowColumns &columns,
                         const PartRowPanel &panel)
    : QObject(frame), m_frame(frame), m_columns(columns), m_panel(panel)
{
    addElement();
    addElement();
}

void PartRowView::addElement()
{
    const int k = elements();
    const QString index = QLatin1Char('_') + QString::number(k);
    const int top = m_panel.top(k);
    QLabel *label = addCaption(m_frame, QStringLiteral("Label5") + index, QString(),
                               captionFont(), Qt::black,
                               {m_columns.label.left(), top, m_columns.label.width(),
                                m_columns.label.height()});
    label->hide();
    m_labels.append(label);

    QLineEdit *status = addRowBox(m_frame, QStringLiteral("jigstatus") + index, m_columns.status,
                                  top);
    status->setEnabled(false);
    m_status.append(status);
    QLineEdit *stock = addRowBox(m_frame, QStringLiteral("availableparts") + index,
                                 m_columns.stock, top);
    stock->setEnabled(false);
    paintBox(stock, Qt::white);
    m_stock.append(stock);

    QLineEdit *part = addRowBox(m_frame, QStringLiteral("selectedpart") + index, m_columns.part,
                                top);
    // The operator puts a part on a row by scanning it, never by typing here.
    part->setReadOnly(true);
    part->setEnabled(m_columns.markable);
    part->installEventFilter(this);
    paintBox(part, Qt::white);
    m_parts.append(part);
}

void PartRowView::refresh()
{
    while (elements() <= m_panel.lastrow())
        addElement();
    for (int k = 0; k < elements(); ++k) {
        if (k <= m_panel.lastrow()) {
            showRow(k);
            continue;
        }
        m_labels.at(k)->hide();
        m_status.at(k)->hide();
        m_stock.at(k)->hide();
        m_parts.at(k)->hide();
    }
    redoit();
}

void PartRowView::showRow(int k)
{
    const PartRow &row = m_panel.row(k);
    QLabel *label = m_labels.at(k);
    label->setText(row.caption());
    label->setFont(formFont(label, captionFont()));
    fitCaption(label);
    label->show();

    m_status.at(k)->setText(row.plannedStatus);
    paintBox(m_status.at(k), row.plannedOk ? okGreen : notOkRed);
    m_status.at(k)->show();

    m_stock.at(k)->setText(row.stock ? QString::number(*row.stock) : QString());
    m_stock.at(k)->setVisible(row.stock.has_value());

    m_parts.at(k)->setText(row.placedPart ? QString::number(*row.placedPart) : QString());
    paintBox(m_parts.at(k), row.greenMark ? okGreen : Qt::white);
    m_parts.at(k)->show();
}

void PartRowView::redoit()
{
    for (int k = 0; k < elements(); ++k) {
        const int top = m_panel.top(k);
        placeControl(m_labels.at(k), m_columns.label.left(), top, m_columns.label.width(),
                     m_columns.label.height());
        placeControl(m_status.at(k), m_columns.status.left(), top, m_columns.status.width(),
                     m_columns.status.height());
        placeControl(m_stock.at(k), m_columns.stock.left(), top, m_columns.stock.width(),
                     m_columns.stock.height());
        placeControl(m_parts.at(k), m_columns.part.left(), top, m_columns.part.width(),
                     m_columns.part.height());
    }
}

bool PartRowView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const int k = int(m_parts.indexOf(static_cast<QLineEdit *>(watched)));
        if (k >= 0 && k <= m_panel.lastrow())
            emit markPressed(k);
    }
    return QObject::eventFilter(watched, event);
}
