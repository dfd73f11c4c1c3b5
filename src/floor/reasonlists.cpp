/*
 * Builds the single-choice reason lists of the loading screen's questions, fills them with nothing
 * chosen, reads back the chosen reason, and lays a question frame over its screen at a place given
 * in twips.
 */
#include "reasonlists.h"

#include "platform/screenunits.h"

#include <QListWidget>

QListWidget *addReasonList(QWidget *parent, const char *name, int left, int top, int width,
                           int height)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setFont(stationFont(list, QStringLiteral("Arial"), 24, true));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    placeControl(list, left, top, width, height);
    return list;
}

void fillReasonList(QListWidget &list, const QStringList &entries)
{
    list.clear();
    list.addItems(entries);
    // Row -1 leaves no entry current, so the operator must pick one.
    list.setCurrentRow(-1);
}

QString selectedReason(const QListWidget &list)
{
    const QListWidgetItem *item = list.currentItem();
    // An item can be current without being selected, so both are checked.
    return item && item->isSelected() ? item->text() : QString();
}

void showOver(QWidget &frame, int left, int top)
{
    frame.move(twipsToPixels(&frame, left), twipsToPixels(&frame, top));
    frame.show();
    // Raised after showing so the frame sits above its sibling controls.
    frame.raise();
}
