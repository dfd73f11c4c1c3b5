/*
 * Runs the station's sign-in, split between SignInRules, which works on the run's Session
 * (settings, database, users, passwords, badge codes, printer choice), and SignInScreen, which
 * holds the widgets and turns clicks and keys into calls on the rules. A load goes readSettings,
 * openConnection, findCell, readUsers, finishLoad, in that order: the database drive comes from
 * the settings, and a printer choice is refused until finishLoad. A successful Log in fills the
 * session's operator, asks the router for the screen that the cell function names, opens it and
 * closes the sign-in. The set-password command reuses SignInRules with a Session of its own,
 * without any screen.
 */
#include "signin.h"

#include "actions.h"
#include "badges.h"
#include "confirmation.h"
#include "keyboard.h"
#include "labels.h"
#include "passwords.h"
#include "router.h"
#include "session.h"

#include "platform/controls.h"
#include "platform/db.h"
#include "platform/printers.h"
#include "platform/screenstart.h"
#include "platform/screenunits.h"
#include "platform/settingsfiles.h"
#include "platform/textorder.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

#include <variant>

const QString SignInRules::selectNameMessage =
    QStringLiteral("Please select your name from the list and enter your password");
const QString SignInRules::checkPasswordMessage = QStringLiteral("Please check password");
// showUserCodeRefusal compares a refusal with this exact text to move focus to the scan field, so
// setYourCode and cancelYourCode must return this constant.
const QString SignInRules::scanIdMessage = QStringLiteral("Please scan your id");
const QString SignInRules::cellNotFoundMessage = QStringLiteral("Cell not found");

namespace {

// The name the router maps both STATUS and STOCK to.
const QString statusScreen = QStringLiteral("statuschange");

// Both the main Return key and the keypad Enter count.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// The first item of the file is the function code and the second the printer code; a missing item
// or an empty one keeps what SignInCodes holds by default, e.g. a file with one item "X" sets only
// functionCode.
SelectorCodes readSelectorCodes(const QString &settingsFolder)
{
    SelectorCodes codes;
    const auto items =
        readItems(joinWindowsPath(settingsFolder, QStringLiteral("selectorcodes.txt")));
    // No readable file: both codes keep their defaults.
    if (!items)
        return codes;
    if (items->size() >= 1 && !items->at(0).isEmpty())
        codes.functionCode = items->at(0);
    if (items->size() >= 2 && !items->at(1).isEmpty())
        codes.printerCode = items->at(1);
    return codes;
}

SignInRules::SignInRules(Session &session) : m_session(session)
{
}

SignInRules::~SignInRules() = default;

void SignInRules::readSettings()
{
    // Set before anything else, so that choosePrinter refuses while the load is still running.
    m_startingup = true;
    StationSettings &settings = m_session.settings;
    // The drive returned here is what openConnection and caption use, so readSettings must run
    // before both.
    m_dbdrive = loadStationSettings(settings);
    // settings.mypath was just filled by loadStationSettings.
    m_codes = readSelectorCodes(settings.mypath);
    readPrintFolder(settings);
    // A new sign-in asks the print server again at its first label: it may be back.
    forgetCurrentPrinter();
}

const StationSettings &SignInRules::settings() const
{
    return m_session.settings;
}

void SignInRules::openConnection()
{
    // Until this has run, db() throws a Fault.
    m_db = openDatabase(m_session.settings, m_dbdrive);
}

Db &SignInRules::db()
{
    if (!m_db)
        throw Fault(QObject::tr("The sign-in screen has no connection to the database."));
    return *m_db;
}

QString SignInRules::caption() const
{
    // Puts the database drive in the title, e.g. "Log in - " followed by the drive.
    return QStringLiteral("Log in - ") + m_dbdrive;
}

bool SignInRules::findCell()
{
    // When several rows share the location, ORDER BY id makes the first-entered one decide
    // autologon.
    const Recordset cell = db().query(
        QStringLiteral("SELECT * FROM locations WHERE location = ? ORDER BY id"),
        {m_session.settings.mycell});
    // autologon is then left as loadStationSettings set it; load only warns and carries on.
    if (cell.isEmpty())
        return false;
    m_session.settings.autologon = cell.first().flag(QStringLiteral("autologon"));
    return true;
}

QVector<UserEntry> SignInRules::readUsers()
{
    QVector<UserEntry> entries;
    // By last name, case-blind; users of the same name in the order they were entered.
    QVector<Row> users =
        db().query(QStringLiteral("SELECT first, last, clock FROM users ORDER BY id")).rows;
    sortCaseBlind(users, [](const Row &user) { return user.text(QStringLiteral("last")); });
    entries.reserve(users.size());
    // The clock number travels with the display text, and checkUser finds the user by it, not by
    // the name.
    for (const Row &user : users)
        entries.append({userText(user), user.text(QStringLiteral("clock"))});
    return entries;
}

void SignInRules::finishLoad()
{
    m_startingup = false;
}

bool SignInRules::goesStraightToStatus() const
{
    return m_session.settings.mycell == QLatin1String("Mezzanine");
}

void SignInRules::signOff()
{
    // A default Operator: nobody is signed on.
    m_session.signedOn = Operator{};
}

QString SignInRules::damagedPasswordMessage(const QString &clock)
{
    // The clock number is named so the office knows whose password to set again.
    return QObject::tr("The password kept for clock number %1 is damaged; please ask the office "
                       "to set it again.")
        .arg(clock);
}

// The planning office typed this password in clear: from now on only its hash is kept, where
// the station may write users. Where it may not (the table is kept outside the program), the
// password stays as it is and is replaced at a later sign-in that can.
void SignInRules::upgradePassword(qint64 userId, const QString &typed)
{
    try {
        db().update(QStringLiteral("users"), userId,
                    {{QStringLiteral("password"), hashPassword(typed)}});
    } catch (const Fault &) {
    }
}

QString SignInRules::checkUser(const UserEntry &chosen, const QString &typed, bool *relabel)
{
    // The user is read afresh, so a password changed since the list was filled is the one checked.
    const std::optional<Row> found = userByClock(db(), chosen.clock);
    // A user removed since the list was filled is refused like a wrong password.
    if (!found)
        return checkPasswordMessage;
    const Row &user = *found;
    // Only Match and MatchInClear fall through to acceptance; every other result returns a
    // refusal.
    switch (checkPassword(user.text(QStringLiteral("password")), typed)) {
    case PasswordCheck::Mismatch:
        return checkPasswordMessage;
    case PasswordCheck::Damaged:
        return damagedPasswordMessage(chosen.clock);
    case PasswordCheck::MatchInClear:
        upgradePassword(user.integer(QStringLiteral("id")), typed);
        break;
    case PasswordCheck::Match:
        break;
    }
    // setYourCode passes nullptr, since it signs nobody on and needs no relabel flag.
    if (relabel)
        *relabel = relabelRight(user);
    // An empty string means accepted.
    return {};
}

LogInResult SignInRules::logIn(const std::optional<UserEntry> &chosen, const QString &typed)
{
    StationSettings &s = m_session.settings;
    // Read at each press of Log in, before any check, so a refused attempt also reads the layout
    // again.
    readLabelLayout(s);
    // An empty selection (index -1) arrives as nullopt; both it and an empty name ask for a name
    // first.
    if (!chosen || chosen->text.isEmpty())
        return {selectNameMessage, {}};
    bool relabel = false;
    const QString refusal = checkUser(*chosen, typed, &relabel);
    if (!refusal.isEmpty())
        return {refusal, {}};
    // Set before the work screen opens, because screens read the operator through the session.
    m_session.signedOn = Operator{chosen->text, relabel};
    // Case-blind: "Unload" becomes "UNLOAD" and opens "unload1"; an empty or unknown function
    // gives an empty name.
    const QString screen = ScreenRouter::screenForFunction(s.myfunction);
    if (screen.isEmpty())
        return {QStringLiteral("The cell function \"%1\" names no screen").arg(s.myfunction), {}};
    // A LogInResult with no message carries the screen to open.
    return {{}, screen};
}

QString SignInRules::setYourCode(const std::optional<UserEntry> &chosen, const QString &scanned,
                                 const QString &typed)
{
    if (!chosen || chosen->text.isEmpty())
        return selectNameMessage;
    // Checks run in the order name, scan, password, so a bad scan is reported before the password
    // is checked.
    const std::optional<int> slot = userCodeSlot(scanned);
    if (!slot)
        return scanIdMessage;
    const QString refusal = checkUser(*chosen, typed, nullptr);
    if (!refusal.isEmpty())
        return refusal;
    // Ties the scanned slot to the chosen user's clock number, in the session's badge codes only.
    m_session.badges.setUserCode(*slot, chosen->clock);
    return {};
}

QString SignInRules::cancelYourCode(const QString &scanned)
{
    // Cancelling needs only a valid scan: no name, no password and no database.
    const std::optional<int> slot = userCodeSlot(scanned);
    if (!slot)
        return scanIdMessage;
    m_session.badges.cancelUserCode(*slot);
    return {};
}

void SignInRules::chooseFunction(const QString &function)
{
    // Replaces the function for this run only; logIn reads it on the next press.
    m_session.settings.myfunction = function;
}

bool SignInRules::choosePrinter(const QString &name, QString *error)
{
    StationSettings &s = m_session.settings;
    // During load nothing is written and false tells the screen to leave its printer label as it
    // is.
    if (m_startingup)
        return false;
    // Both the file write and the printer lookup are tried, and each failure adds one line to the
    // returned text.
    QStringList problems;
    // myprinter keeps the name read at load: label-job files take the new name from the next
    // sign-in on, when "myprinter.txt" is read again.
    if (const QString reason = writePrinterFile(s, name); !reason.isEmpty()) {
        problems.append(QObject::tr("The printer choice could not be saved: \"%1\" cannot be "
                                    "written (%2).")
                            .arg(QDir::toNativeSeparators(
                                     hostPath(s.settingsFile(QStringLiteral("myprinter.txt")))),
                                 reason));
    }
    // The chosen printer is set even when its file could not be written, so labels go to it for
    // this run.
    const PrinterLookup chosen = setCurrentPrinter(name);
    if (chosen.answer == PrintAnswer::Done) {
        s.printsToPdf = false;   // a station with a printer chosen has one
    } else {
        problems.append(QObject::tr("Labels cannot be printed on \"%1\": %2.")
                            .arg(name, printAnswerText(chosen.answer, name, chosen.reason)));
    }
    if (error)
        *error = problems.join(QLatin1Char('\n'));
    // True even with problems: the choice is taken and the label shows it.
    return true;
}

SignInScreen::SignInScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_rules(session)
{
    // Matches the name the router opens this screen by.
    setObjectName(QStringLiteral("passscreen"));
    // The screen frees itself when it closes, as the router expects of every screen it shows.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Log in"));
    buildControls();
}

SignInScreen::~SignInScreen() = default;

void SignInScreen::buildControls()
{
    makeWhite(this);
    // Sizes and positions here are in the form units that sizeForm and placeControl take.
    sizeForm(this, 10700, 5500);

    const QFont big = stationFont(QStringLiteral("MS Sans Serif"), 18);
    placeControl(addLabel(this, QStringLiteral("Label1"), QStringLiteral("User")),
                 150, 240, 1695, 255);
    m_userlist = new QComboBox(this);
    m_userlist->setObjectName(QStringLiteral("userlist"));
    placeControl(m_userlist, 120, 480, 2865, 315);

    placeControl(addLabel(this, QStringLiteral("Label2"), QStringLiteral("Password")),
                 3180, 240, 1035, 255);
    m_mypassword = new QLineEdit(this);
    m_mypassword->setObjectName(QStringLiteral("mypassword"));
    m_mypassword->setEchoMode(QLineEdit::Password);
    // Each character shows as "*", not as the style's own mask character.
    m_mypassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    placeControl(m_mypassword, 3180, 480, 1965, 285);

    m_login = addButton(this, QStringLiteral("Command1"), QStringLiteral("Log in"), big,
                        {7560, 360, 2535, 675});
    m_setCode = addButton(this, QStringLiteral("Command3"), QStringLiteral("Set your code"), big,
                          {7560, 1320, 2535, 675});
    m_myuserscan = new QLineEdit(this);
    m_myuserscan->setObjectName(QStringLiteral("myuserscan"));
    m_myuserscan->setFont(formFont(m_myuserscan, big));
    placeControl(m_myuserscan, 6840, 2160, 3495, 975);
    m_cancelCode = addButton(this, QStringLiteral("Command4"),
                             QStringLiteral("Cancel your code"), big, {6600, 3480, 3615, 675});

    m_functions = new QComboBox(this);
    m_functions->setObjectName(QStringLiteral("Combo1"));
    // A drop-down combo whose edit field takes nothing: only choosing an entry counts.
    m_functions->setEditable(true);
    m_functions->setInsertPolicy(QComboBox::NoInsert);
    m_functions->setCompleter(nullptr);
    // Together with NoInsert and no completer, no typing in the edit field changes or adds an
    // entry.
    m_functions->lineEdit()->setReadOnly(true);
    placeControl(m_functions, 240, 3600, 2295, 315);
    // Stays hidden until the function code is in the password field.
    m_functions->hide();

    m_printers = new QComboBox(this);
    m_printers->setObjectName(QStringLiteral("printerslistx"));
    placeControl(m_printers, 240, 4080, 2865, 315);
    // Stays hidden until the printer code is entered with Enter.
    m_printers->hide();

    placeControl(addLabel(this, QStringLiteral("Label4"), QStringLiteral("Printer")),
                 240, 4560, 615, 255);
    // Shows the printer name from the settings, and the new one after choosePrinter accepts it.
    m_printerName = addLabel(this, QStringLiteral("Label3"), QString());
    placeControl(m_printerName, 960, 4560, 5295, 255);

    connect(m_login, &QPushButton::clicked, this, &SignInScreen::logIn);
    connect(m_setCode, &QPushButton::clicked, this, &SignInScreen::setYourCode);
    connect(m_cancelCode, &QPushButton::clicked, this, &SignInScreen::cancelYourCode);
    // activated fires only on a user's choice, not on clear() or setCurrentIndex(-1) during load.
    connect(m_userlist, qOverload<int>(&QComboBox::activated), this,
            [this] { m_mypassword->setFocus(); });
    connect(m_functions, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { m_rules.chooseFunction(m_functions->itemText(index)); });
    connect(m_printers, qOverload<int>(&QComboBox::activated), this,
            &SignInScreen::choosePrinter);
    // The password field takes codes and opens the keyboard; the two combos only have keys
    // intercepted.
    m_mypassword->installEventFilter(this);
    m_userlist->installEventFilter(this);
    m_functions->installEventFilter(this);
}

bool SignInScreen::load()
{
    // The order of the steps below is the one readSettings' comment in the overview relies on.
    m_rules.readSettings();
    m_printerName->setText(m_rules.settings().myprinter);

    // The chosen text becomes myfunction; screenForFunction upper-cases it, so "Assy" opens
    // "assy".
    m_functions->addItems({QStringLiteral("Assy"), QStringLiteral("Ex"), QStringLiteral("Load"),
                           QStringLiteral("Unload"), QStringLiteral("Status"),
                           QStringLiteral("Stock")});
    // No function shows as chosen until the operator picks one.
    m_functions->setCurrentIndex(-1);

    // After a power cut the stations start before their database server does.
    openWhenServerAnswers([this] { m_rules.openConnection(); }, fatalErrorBox);
    setWindowTitle(m_rules.caption());

    // A missing cell is only reported; the users are still listed.
    if (!m_rules.findCell())
        plainMessage(SignInRules::cellNotFoundMessage);

    m_userlist->clear();
    for (const UserEntry &entry : m_rules.readUsers())
        m_userlist->addItem(entry.text, entry.clock);
    // No name is preselected, so the operator must choose one.
    m_userlist->setCurrentIndex(-1);

    // The status-transition audit needs no start-up of its own: each call opens what it uses.
    m_rules.finishLoad();

    if (m_rules.goesStraightToStatus()) {
        // Nobody signs in here. A status-change screen whose "Log out" brought this screen
        // back closes right after, so one fresh screen stays, with nobody signed on.
        m_rules.signOff();
        ScreenRouter::openScreen(statusScreen);
        // Returning false makes createSignInScreen delete this screen, and openScreen gives
        // nullptr.
        m_closed = true;
        return false;
    }
    return true;
}

std::optional<UserEntry> SignInScreen::chosenUser() const
{
    // -1 while no name has been chosen.
    const int index = m_userlist->currentIndex();
    if (index < 0)
        return std::nullopt;
    return UserEntry{m_userlist->itemText(index), m_userlist->itemData(index).toString()};
}

void SignInScreen::logIn()
{
    runAction([this] {
        const LogInResult result = m_rules.logIn(chosenUser(), m_mypassword->text());
        if (!result.message.isEmpty()) {
            plainMessage(result.message);
            return;
        }
        // When the work screen does not open, the sign-in stays up for another try.
        if (!ScreenRouter::openScreen(result.screen))
            return;
        // Marked closed before close(), so passwordKey does not show the function selector on a
        // closed screen.
        m_closed = true;
        close();
    });
}

void SignInScreen::showUserCodeRefusal(const QString &message)
{
    // An empty message means the code was set or cancelled; nothing is shown.
    if (message.isEmpty())
        return;
    plainMessage(message);
    // Focus goes back to the scan field so the badge can be scanned again.
    if (message == SignInRules::scanIdMessage)
        m_myuserscan->setFocus();
}

void SignInScreen::setYourCode()
{
    runAction([this] {
        showUserCodeRefusal(
            m_rules.setYourCode(chosenUser(), m_myuserscan->text(), m_mypassword->text()));
    });
}

void SignInScreen::cancelYourCode()
{
    showUserCodeRefusal(m_rules.cancelYourCode(m_myuserscan->text()));
}

bool SignInScreen::passwordKey(const QString &textBefore, int key)
{
    // The codes act on the text as it stood before this key. They are never taken for a
    // password: Enter on a code opens its selector and does not log in.
    const bool functionCode = textBefore == m_rules.codes().functionCode;
    // Enter is always consumed so the field never acts on it; other keys return false and type as
    // usual.
    bool consumed = false;
    if (isEnter(key)) {
        consumed = true;
        if (textBefore == m_rules.codes().printerCode)
            showPrinters();
        else if (!functionCode)
            logIn();
    }
    // Any typing key while the field holds the function code shows the selector, not only Enter.
    if (!m_closed && functionCode)
        m_functions->show();
    return consumed;
}

void SignInScreen::showPrinters()
{
    // Filled only now: asking the print system can take a few seconds, and most sign-ins
    // never get here.
    const PrinterList installed = installedPrinters();
    m_printers->clear();
    m_printers->addItems(installed.names);
    // No printer looks chosen until the operator picks one, which fires activated.
    m_printers->setCurrentIndex(-1);
    // The list is shown even after a failure, possibly empty.
    if (installed.answer != PrintAnswer::Done) {
        plainMessage(QObject::tr("The printers cannot be listed: %1.")
                         .arg(printAnswerText(installed.answer, QString(), installed.reason)));
    }
    m_printers->show();
}

void SignInScreen::openKeyboard()
{
    const std::optional<QString> typed =
        runKeyboard(KeyboardRequest{KeyboardMode::Full, QString(), true}, this);
    // A cancelled keyboard (nullopt) leaves the password field empty.
    m_mypassword->setText(typed.value_or(QString()));
    m_mypassword->setFocus();
}

void SignInScreen::choosePrinter(int index)
{
    const QString name = m_printers->itemText(index);
    QString error;
    // False during load: the label is not changed and nothing is shown.
    if (!m_rules.choosePrinter(name, &error))
        return;
    m_printerName->setText(name);
    if (!error.isEmpty())
        plainMessage(error);
}

bool SignInScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mypassword) {
        // A press opens the on-screen keyboard instead of placing the cursor, and is consumed.
        if (event->type() == QEvent::MouseButtonPress) {
            openKeyboard();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Keys that type nothing (arrows, Shift) are no key press to the codes.
            if (key->text().isEmpty() && !isEnter(key->key()))
                return false;
            // The filter runs before the field handles the key, so its text is still the text
            // before the key.
            return passwordKey(m_mypassword->text(), key->key());
        }
    }
    if (watched == m_functions && event->type() == QEvent::KeyPress) {
        // Enter in the selector's edit field would pick the entry that matches its text.
        auto *key = static_cast<QKeyEvent *>(event);
        // Other keys, such as arrows or F4, pass through, so the list still opens and can be
        // walked.
        if (isEnter(key->key()) || !key->text().isEmpty())
            return true;
    }
    if (watched == m_userlist && event->type() == QEvent::KeyPress
        && isEnter(static_cast<QKeyEvent *>(event)->key())) {
        // Enter on the user list moves on to the password, as choosing a name does.
        m_mypassword->setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *createSignInScreen(Session &session)
{
    // Held in a unique_ptr, so a failed load deletes the screen.
    auto screen = std::make_unique<SignInScreen>(session);
    // As at every screen's load, a database that fails here leaves no screen to go on with.
    bool loaded = false;
    // loaded stays false unless load runs to its end and returns true.
    runScreenLoad([&] { loaded = screen->load(); });
    if (!loaded)
        return nullptr;
    // The caller takes the screen; WA_DeleteOnClose frees it when it closes.
    return screen.release();
}

QString storeUserPassword(Db &db, const QString &clock, const QString &password)
{
    // A blank or whitespace-only password is refused before the database is touched.
    if (password.trimmed().isEmpty())
        return QObject::tr("A password cannot be empty.");
    const qint64 changed = db.exec(QStringLiteral("UPDATE users SET password=? WHERE clock=?"),
                                   {hashPassword(password), clock});
    // exec returns the number of rows changed; 0 means no user has this clock number.
    if (changed == 0)
        return QObject::tr("No user has the clock number \"%1\".").arg(clock);
    return {};
}

QString untypablePasswordMessage(const QString &password)
{
    bool capitals = false;
    bool others = false;
    // Leading and trailing blanks are left out, as checkPassword leaves them out when comparing.
    for (const QChar c : password.trimmed()) {
        if (KeyboardEditor::types(c))
            continue;
        // A character the keyboard types only in lower case counts as a capital, any other as an
        // "other" character.
        if (KeyboardEditor::types(c.toLower()))
            capitals = true;
        else
            others = true;
    }
    if (!capitals && !others)
        return {};
    // E.g. "Ab#" with a keyboard typing only lower-case letters and digits: "A" is a capital and
    // "#" another, giving "capital letters and other characters".
    const QString found = capitals && others ? QObject::tr("capital letters and other characters")
        : capitals                           ? QObject::tr("capital letters")
                                             : QObject::tr("characters");
    return QObject::tr("The password holds %1 that the stations' on-screen keyboard cannot "
                       "type: it types only %2. Nothing was changed.")
        .arg(found, KeyboardEditor::typedCharacters());
}

namespace {

// exitCode is 0 on success, 1 on a refusal or failure, 2 for a usage error.
struct CommandResult
{
    QString message;
    int exitCode;
};

// The new password from `input`, or the refusal when none was given, when the two typed
// differ or when the on-screen keyboard cannot type it.
std::variant<QString, CommandResult> readNewPassword(const PasswordInput &input)
{
    const std::optional<QString> password = input.read(QObject::tr("New password: "));
    // Nothing given (nullopt) is refused; an empty answer is left to storeUserPassword.
    if (!password)
        return CommandResult{QObject::tr("No password was given; nothing was changed."), 1};
    if (input.askTwice) {
        const std::optional<QString> again = input.read(QObject::tr("The same again: "));
        // Compared without leading and trailing blanks, as the sign-in compares them.
        if (!again || again->trimmed() != password->trimmed()) {
            return CommandResult{QObject::tr("The two passwords differ; nothing was changed."),
                                 1};
        }
    }
    if (const QString refusal = untypablePasswordMessage(*password); !refusal.isEmpty())
        return CommandResult{refusal, 1};
    // The untrimmed text is returned; storeUserPassword hashes it as given.
    return *password;
}

CommandResult setPassword(const QString &clock, const PasswordInput &input)
{
    // setPasswordCommand trims the clock number first, so blanks alone give this usage text.
    if (clock.isEmpty()) {
        return {QStringLiteral("Usage: floortracker --set-password <clock number>\n"
                               "The new password is read from standard input."),
                2};
    }
    try {
        // The same settings load and connection as the sign-in screen, on a session of its own
        // that no screen sees.
        Session session;
        SignInRules rules(session);
        rules.readSettings();
        // The database is opened before the password is asked, so a connection failure ends the
        // command before any typing.
        rules.openConnection();
        const auto password = readNewPassword(input);
        if (const auto *refused = std::get_if<CommandResult>(&password))
            return *refused;
        if (const QString error = storeUserPassword(rules.db(), clock,
                                                    std::get<QString>(password));
            !error.isEmpty()) {
            return {error, 1};
        }
        return {QObject::tr("The password of clock number \"%1\" is set.").arg(clock), 0};
    } catch (const Fault &e) {
        return {e.message(), 1};
    }
}

} // namespace

int setPasswordCommand(const QString &clock, const PasswordInput &input, QTextStream &output,
                       QTextStream &errors)
{
    const CommandResult result = setPassword(clock.trimmed(), input);
    // Success goes to output; every refusal and the usage text go to errors.
    QTextStream &to = result.exitCode == 0 ? output : errors;
    to << result.message << '\n';
    // Flushed so the message is written before the caller ends the program.
    to.flush();
    return result.exitCode;
}
