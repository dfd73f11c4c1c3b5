#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Db;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextStream;
struct Session;
struct StationSettings;

// One entry of the user list: the text shown ("Ann Lee - 1042") and the clock number it
// stands for. The clock number travels with the entry, so a name holding "-" signs in too.
struct UserEntry
{
    QString text;
    QString clock;
};

// The two codes that, typed into the password box, open the hidden selectors. They are kept
// in "selectorcodes.txt" in the settings folder (item 1 the function-selector code, item 2
// the printer-selector code); a missing file or item gives the shop's usual codes.
struct SelectorCodes
{
    QString functionCode = QStringLiteral("qv");
    QString printerCode = QStringLiteral("wombelix");
};
SelectorCodes readSelectorCodes(const QString &settingsFolder);

// What "Log in" decided: a message to show (OK only) or the work screen to open.
struct LogInResult
{
    QString message;
    QString screen;
};

// The rules of the sign-in screen: what it reads at load, how it checks a password, which
// work screen the cell function names and the badge codes. No widgets. It fills the session's
// settings, signs the operator on and ties the badge codes.
class SignInRules
{
public:
    static const QString selectNameMessage;   // no user chosen
    static const QString checkPasswordMessage;
    static const QString scanIdMessage;       // no user code 1 to 200
    static const QString cellNotFoundMessage;
    static QString damagedPasswordMessage(const QString &clock);

    explicit SignInRules(Session &session);
    ~SignInRules();

    // The load, in order. Each step that cannot read what it must throws a fatal Fault.
    void readSettings();              // station settings, the database folder, selector codes
    void openConnection();
    bool findCell();                  // false: the cell is not in locations (autologon kept)
    QVector<UserEntry> readUsers();   // ordered by last name
    void finishLoad();
    // From readSettings() to finishLoad(): the printer selector takes no choice meanwhile.
    bool startingUp() const { return m_startingup; }
    // The "Mezzanine" cell (exactly so written) goes straight to the status-change screen.
    bool goesStraightToStatus() const;
    // Nobody is signed on any more: the status-change screen of the "Mezzanine" cell works
    // for whoever scans a badge.
    void signOff();

    const StationSettings &settings() const;
    QString dbdrive() const { return m_dbdrive; }
    QString caption() const;
    const SelectorCodes &codes() const { return m_codes; }
    Db &db();

    // "Log in" with the chosen entry (none when the list is empty) and the typed password.
    // The chosen user is signed on once his password is accepted, and not before.
    LogInResult logIn(const std::optional<UserEntry> &chosen, const QString &typed);

    // "Set your code" and "Cancel your code": the message to show, empty when done.
    QString setYourCode(const std::optional<UserEntry> &chosen, const QString &scanned,
                        const QString &typed);
    QString cancelYourCode(const QString &scanned);

    // The function selector overrides the cell function for this sign-in only.
    void chooseFunction(const QString &function);

    // The printer selector: "myprinter.txt" rewritten and the printer made current. Returns
    // false when the choice is ignored (the load is still running); `error` tells what went
    // wrong: a file that could not be written, a printer the print server cannot use.
    bool choosePrinter(const QString &name, QString *error);

private:
    // Looks the entry's user up and checks the typed password; a password still kept in
    // clear is replaced by its hash. The message to show, empty when the password is right.
    QString checkUser(const UserEntry &chosen, const QString &typed, bool *relabel);
    void upgradePassword(qint64 userId, const QString &typed);

    Session &m_session;
    QString m_dbdrive;
    SelectorCodes m_codes;
    std::unique_ptr<Db> m_db;
    bool m_startingup = false;
};

// The sign-in screen `passscreen`. The work screens bring it back when they log off; each
// time it is made anew and its load runs in full.
class SignInScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SignInScreen(Session &session, QWidget *parent = nullptr);
    ~SignInScreen() override;

    // The load. Throws a fatal Fault for a settings file or a database that cannot be reached.
    // False when the screen closed at once (the "Mezzanine" cell).
    bool load();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    std::optional<UserEntry> chosenUser() const;
    void logIn();
    void setYourCode();
    void cancelYourCode();
    bool passwordKey(const QString &textBefore, int key);
    void showPrinters();
    void openKeyboard();
    void choosePrinter(int index);
    void showUserCodeRefusal(const QString &message);

    SignInRules m_rules;
    QComboBox *m_userlist = nullptr;
    QLineEdit *m_mypassword = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_setCode = nullptr;
    QLineEdit *m_myuserscan = nullptr;
    QPushButton *m_cancelCode = nullptr;
    QComboBox *m_functions = nullptr;
    QComboBox *m_printers = nullptr;
    QLabel *m_printerName = nullptr;
    bool m_closed = false;
};

// The router's factory of the sign-in screen: the screen, loaded; nullptr when its load
// closed it at once. A load that fails throws a Fault that ends the program, as every
// screen's load does.
QWidget *createSignInScreen(Session &session);

// The planning office's way to set a user's password: every users row with the clock number
// gets the hash of `password` (blanks around it dropped). The message on failure, empty
// when done.
QString storeUserPassword(Db &db, const QString &clock, const QString &password);

// Where the password tool reads the new password: `read` gives one line, nothing at the end
// of the input, and shows `prompt` where someone types it. At a terminal the password is not
// shown as it is typed, so it is asked twice: a typing error is not stored unseen.
struct PasswordInput
{
    std::function<std::optional<QString>(const QString &prompt)> read;
    bool askTwice = false;
};

// The refusal of a password the touch stations' on-screen keyboard cannot type (it types
// small letters, digits and blanks only); empty when it can type it.
QString untypablePasswordMessage(const QString &password);

// `floortracker --set-password <clock>`: reads the station's settings from the working
// folder as the sign-in screen does, opens its database, then reads the new password from
// `input` and stores it. A password the on-screen keyboard cannot type, or two that differ, is
// refused. The message that it is set goes to `output`, a refusal or a fault to `errors`.
// Returns the program's exit code.
int setPasswordCommand(const QString &clock, const PasswordInput &input, QTextStream &output,
                       QTextStream &errors);
