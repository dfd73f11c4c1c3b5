#include "operations.h"

QVector<Timing> OperationBench::timeStatusChange()
{
    return {};
}
