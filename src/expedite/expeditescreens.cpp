/*
 * Creates the expedite board's screen, whose constructor loads the board, so a load fault
 * propagates to the caller.
 */
#include "expeditescreens.h"

#include "expedite.h"

QWidget *createExpediteScreen(const WorkContext &context)
{
    // Created without a parent, so the caller owns the returned widget.
    return new ExpediteScreen(context);
}
