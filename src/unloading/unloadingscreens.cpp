/*
 * Builds the unloading screen, whose constructor runs its load.
 */
#include "unloadingscreens.h"

#include "unloadscreen.h"

QWidget *createUnloadScreen(const WorkContext &context)
{
    return new UnloadScreen(context);
}
