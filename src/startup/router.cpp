#include "router.h"

#include "actions.h"

#include "platform/station.h"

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

const QStringList &cellFunctions()
{
    static const QStringList all = {QStringLiteral("LOAD"),   QStringLiteral("EX"),
                                    QStringLiteral("UNLOAD"), QStringLiteral("STATUS"),
                                    QStringLiteral("STOCK"),  QStringLiteral("ASSY"),
                                    QStringLiteral("GREENSPOT")};
    return all;
}

// The cell function that opens a screen, as the operator knows it: the station's own function
// when it names the screen, else the first function that does (the "Mezzanine" cell opens the
// status-change screen whatever its function file says).
QString functionOfScreen(const QString &screenName)
{
    const QString own = station().myfunction.toUpper();
    if (ScreenRouter::screenForFunction(own) == screenName)
        return own;
    for (const QString &function : cellFunctions()) {
        if (ScreenRouter::screenForFunction(function) == screenName)
            return function;
    }
    return screenName;
}

// Stands in for a work screen that this version does not have yet; it closes like the real
// screen would.
class PlaceholderScreen : public QWidget
{
public:
    explicit PlaceholderScreen(const QString &screenName) : m_screenName(screenName)
    {
        setObjectName(screenName);
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(screenName);
        auto *layout = new QVBoxLayout(this);
        auto *label = new QLabel(QStringLiteral("The cell function \"%1\" is not available yet at "
                                                "this station.")
                                     .arg(functionOfScreen(screenName)),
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

bool ScreenRouter::hasScreen(const QString &screenName)
{
    return factories().contains(screenName);
}

QString ScreenRouter::screenForFunction(const QString &function)
{
    const QString f = function.toUpper();
    if (f == QLatin1String("LOAD"))
        return QStringLiteral("load1");
    if (f == QLatin1String("EX"))
        return QStringLiteral("expedite");
    if (f == QLatin1String("UNLOAD"))
        return QStringLiteral("unload1");
    if (f == QLatin1String("STATUS") || f == QLatin1String("STOCK"))
        return QStringLiteral("statuschange");
    if (f == QLatin1String("ASSY"))
        return QStringLiteral("assy");
    if (f == QLatin1String("GREENSPOT"))
        return QStringLiteral("greenspot");
    return {};
}

bool ScreenRouter::returnsToSignIn(const QString &screenName)
{
    static const QStringList back = {QStringLiteral("load1"), QStringLiteral("unload1"),
                                     QStringLiteral("statuschange"), QStringLiteral("assy")};
    return back.contains(screenName);
}

QWidget *ScreenRouter::openScreen(const QString &screenName)
{
    QWidget *screen = nullptr;
    const bool ok = runAction([&] {
        const auto it = factories().constFind(screenName);
        screen = it != factories().constEnd() ? (*it)() : new PlaceholderScreen(screenName);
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
