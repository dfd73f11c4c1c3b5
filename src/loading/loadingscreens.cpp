/*
 * Builds the loading screen and connects its requests: "Add Jigs" runs the add-jigs flow, and
 * "Review Empties" shows the empties frame laid over the screen.
 */
#include "loadingscreens.h"

#include "addjigs.h"
#include "empties.h"
#include "loadscreen.h"

QWidget *createLoadScreen(const WorkContext &context)
{
    auto *screen = new LoadScreen(context);
    // The frame asks the screen for the interval at each call, so it sees settings read after it
    // was built.
    auto *empties = new EmptiesFrame(screen, screen->db(), screen->cell(),
                                     [screen] { return screen->interval(); });
    QObject::connect(screen, &LoadScreen::addJigsRequested, screen,
                     [screen] { runAddJigs(screen->context(), screen); });
    QObject::connect(screen, &LoadScreen::reviewEmptiesRequested, empties,
                     &EmptiesFrame::showReview);
    return screen;
}
