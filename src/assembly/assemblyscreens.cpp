/*
 * Builds the two assembly work screens the router opens. Final inspection starts with inspect id
 * 0, which names no part.
 */
#include "assemblyscreens.h"

#include "assy.h"
#include "greenspot.h"

QWidget *createAssyScreen(const WorkContext &context)
{
    return new AssyScreen(context);
}

QWidget *createGreenspotScreen(const WorkContext &context)
{
    auto *screen = new GreenspotScreen(context, 0);
    screen->setAttribute(Qt::WA_DeleteOnClose);
    return screen;
}
