#include "operations.h"

QVector<Timing> OperationBench::timePlanner()
{
    return {};
}
