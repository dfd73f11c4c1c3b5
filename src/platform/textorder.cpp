/*
 * Orders texts ignoring case; case variants fall back to exact comparison.
 */
#include "textorder.h"

bool caseBlindLess(const QString &a, const QString &b)
{
    const int blind = QString::compare(a, b, Qt::CaseInsensitive);
    if (blind != 0)
        return blind < 0;
    return a < b;
}
