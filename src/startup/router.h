#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

struct Session;

// Which screen the station shows. The sign-in screen opens the work screen that the cell's
// function names; the loading, unloading and assembly screens bring the sign-in screen back
// when they close (backtologin), the status-change screen through its "Log out"; the
// final-inspection screen and the expedite board end the program when they close. The screens
// come from the subsystems: the application registers each under its name before the first
// sign-in.
class ScreenRouter
{
public:
    // Creates a screen for the run's session (its load runs in its constructor); nullptr when
    // the load failed.
    using Factory = std::function<QWidget *(Session &)>;

    static void registerScreen(const QString &screenName, Factory factory);
    // The names of the registered screens, sorted.
    static QStringList screenNames();

    // The run's session, which every screen the router opens is made with. The program sets
    // it before the first sign-in; without one (nullptr) no screen opens.
    static void useSession(Session *session);

    // The screen a cell function opens: "LOAD" -> "load1", ...; empty when none.
    static QString screenForFunction(const QString &function);

    // Creates and shows a work screen, not modal. A screen that is not built yet is shown
    // as a placeholder that says so. Returns the screen, or nullptr when its load failed or
    // closed it at once (the sign-in screen of the "Mezzanine" cell).
    static QWidget *openScreen(const QString &screenName);

    // Loads and shows the sign-in screen afresh.
    static QWidget *showSignIn();

    // The return to sign-in of a work screen that closes.
    static void backtologin();

    // Whether closing `screenName` returns to sign-in.
    static bool returnsToSignIn(const QString &screenName);
};
