#include "router.h"

#include "actions.h"
#include "session.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QHash<QString, ScreenRouter::Factory> &factories()
{
    static QHash<QString, ScreenRouter::Factory> all;
    return all;
}

Session *&currentSession()
{
    static Session *session = nullptr;
    return session;
}

// The cell functions (in capitals; the function file may write them in any case) and the
// screen each opens.
struct FunctionScreen
{
    const char *function;
    const char *screen;
};

constexpr FunctionScreen functionScreens[] = {
    {"LOAD", "load1"},
    {"EX", "expedite"},
    {"UNLOAD", "unload1"},
    {"STATUS", "statuschange"},
    {"STOCK", "statuschange"},
    {"ASSY", "assy"},
    {"GREENSPOT", "greenspot"},
};

// The cell function that opens a screen, as the operator knows it: the station's own function
// when it names the screen, else the first function that does (the "Mezzanine" cell opens the
// status-change screen whatever its function file says).
QString functionOfScreen(const QString &myfunction, const QString &screenName)
{
    const QString own = myfunction.toUpper();
    if (ScreenRouter::screenForFunction(own) == screenName)
        return own;
    for (const FunctionScreen &entry : functionScreens) {
        if (screenName == QLatin1String(entry.screen))
            return QString::fromLatin1(entry.function);
    }
    return screenName;
}

// Stands in for a work screen that this version does not have yet; it closes like the real
// screen would.
class PlaceholderScreen : public QWidget
{
public:
    PlaceholderScreen(const QString &screenName, const QString &myfunction)
        : m_screenName(screenName)
    {
        setObjectName(screenName);
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(screenName);
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(QStringLiteral("The cell function \"%1\" is not available yet at "
                                                "this station.")
                                     .arg(functionOfScreen(myfunction, screenName)),
                                 this);
        label->setObjectName(QStringLiteral("Label1"));
        label->setWordWrap(true);
        QFont f = label->font();
        f.setPointSize(18);
        label->setFont(f);
        auto *close = new QPushButton(QStringLiteral("Log off"), this);
        close->setObjectName(QStringLiteral("Command1"));
        close->setFont(f);
        layout->addWidget(label);
        layout->addWidget(close);
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        resize(700, 300);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The sign-in comes back while this screen is still up, as the real screens do it.
        if (ScreenRouter::returnsToSignIn(m_screenName))
            ScreenRouter::backtologin();
        QWidget::closeEvent(event);
    }

private:
    QString m_screenName;
};

} // namespace

void ScreenRouter::registerScreen(const QString &screenName, Factory factory)
{
    factories().insert(screenName, std::move(factory));
}

void ScreenRouter::useSession(Session *session)
{
    currentSession() = session;
}

QStringList ScreenRouter::screenNames()
{
    QStringList names = factories().keys();
    names.sort();
    return names;
}

QString ScreenRouter::screenForFunction(const QString &function)
{
    const QString f = function.toUpper();
    for (const FunctionScreen &entry : functionScreens) {
        if (f == QLatin1String(entry.function))
            return QString::fromLatin1(entry.screen);
    }
    return {};
}

bool ScreenRouter::returnsToSignIn(const QString &screenName)
{
    static const QStringList back = {QStringLiteral("load1"), QStringLiteral("unload1"),
                                     QStringLiteral("assy")};
    return back.contains(screenName);
}

QWidget *ScreenRouter::openScreen(const QString &screenName)
{
    // Once the session has gone the program is ending, and no screen opens any more.
    Session *session = currentSession();
    if (!session)
        return nullptr;
    QWidget *screen = nullptr;
    const bool ok = runAction([&] {
        const auto it = factories().constFind(screenName);
        screen = it != factories().constEnd()
            ? (*it)(*session)
            : new PlaceholderScreen(screenName, session->settings.myfunction);
    });
    if (!ok || !screen)
        return nullptr;
    screen->show();
    return screen;
}

QWidget *ScreenRouter::showSignIn()
{
    if (programStopped())
        return nullptr;
    return openScreen(QStringLiteral("passscreen"));
}

void ScreenRouter::backtologin()
{
    showSignIn();
}
