/*
 * Builds the status-change screen for the station program from a work context.
 */
#include "statusscreens.h"

#include "statuschange.h"

QWidget *createStatusChangeScreen(const WorkContext &context)
{
    return new StatusChangeScreen(context);
}
