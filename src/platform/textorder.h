#pragma once

#include <QString>
#include <QVector>
#include <algorithm>

// Lists that the operator picks a name or a reason from are ordered as the stations' first
// database ordered text: without regard to case. The order is made here, not by the
// database, because the engines' own orders of text differ.

// Case-blind order; texts equal but for case stay apart in a fixed order.
bool caseBlindLess(const QString &a, const QString &b);

// Sorts `items` case-blind by the text `key` gives; items with the same text keep their
// order.
template<typename T, typename Key>
void sortCaseBlind(QVector<T> &items, Key key)
{
    std::stable_sort(items.begin(), items.end(),
                     [&key](const T &a, const T &b) { return caseBlindLess(key(a), key(b)); });
}
