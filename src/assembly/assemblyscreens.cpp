#include "assemblyscreens.h"

#include "assy.h"

QWidget *createAssyScreen(const WorkContext &context)
{
    return new AssyScreen(context);
}
