#pragma once

#include "assembly/assyrules.h"
#include "assembly/subassyrules.h"
#include "startup/session.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class CarBoxes;
class PartRowView;
class QFrame;
class QLineEdit;
class SubAssyScreen;

// The assembly screen `assy` of an assembly cell: the car box, the part box with the picture
// button beside it, the part-row panel with "UP", "DOWN", "AM" and "OV", the family selector,
// the badge box of badge-scan mode, "Reject Screen", "Complete", "Cancel" and "Log out". Its
// load runs in the constructor (a configuration or database fault there is a fatal Fault);
// closing it returns the station to sign-in.
class AssyScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AssyScreen(const WorkContext &context, QWidget *parent = nullptr);
    ~AssyScreen() override;

    AssyRules &rules() { return *m_rules; }

    // Shows one of the screens the assembly screen opens over itself, by its name
    // ("aftermarket", "obespoke", "greenspot" with the part to inspect, 0 for none).
    void showSubScreen(const QString &screenName, qint32 inspectid = 0);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildPanel();
    void refreshRows();
    void load();
    void showSubAssy(SubAssyKind kind);

    void loadcar();
    void placepart();
    void scanBadge();
    void chooseType(bool next);
    void scrapOrRework();
    void inspect(qint32 inspectid);
    void complete();
    void cancel();

    WorkContext m_context;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<AssyRules> m_rules;

    std::unique_ptr<CarBoxes> m_boxes;
    QLineEdit *m_tassy = nullptr;
    QFrame *m_frame = nullptr;
    PartRowView *m_rows = nullptr;
    // The aftermarket and bespoke screens: loaded at their first showing, kept while hidden.
    QPointer<SubAssyScreen> m_aftermarket;
    QPointer<SubAssyScreen> m_bespoke;
};
