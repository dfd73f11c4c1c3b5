#pragma once

#include "assembly/subassyrules.h"
#include "platform/controls.h"
#include "startup/session.h"

#include <memory>

class CarBoxes;
class PartRowView;
class QFrame;

// The aftermarket screen `aftermarket` and the bespoke screen `obespoke`, which the assembly
// screen shows modally: the car box, the part box, the car's rows with "UP" and "DOWN",
// "Complete", "Cancel", the badge box of badge-scan mode and, on the bespoke screen, "Cancel
// allocation of selected part". "Complete" hides the screen, which stays loaded (connection
// and rules) until it is shown again; "Cancel" and the window's close box unload it. Its load
// runs in the constructor (a configuration or database fault there is a fatal Fault).
class SubAssyScreen : public NoEscapeDialog
{
    Q_OBJECT
public:
    SubAssyScreen(SubAssyKind kind, const WorkContext &context, QWidget *parent = nullptr);
    ~SubAssyScreen() override;

    // "aftermarket" or "obespoke".
    static QString screenName(SubAssyKind kind);

    SubAssyRules &rules() { return *m_rules; }

    // Shows the screen modally until it is hidden or unloaded.
    void showModal();
    // Whether "Cancel" or the close box unloaded the screen: its owner then deletes it.
    bool unloaded() const { return m_unloaded; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildPanel();
    void load();
    void refreshRows();

    void loadcar();
    void placepart();
    void scanBadge();
    void complete();
    void cancel();
    void cancelAllocation();

    SubAssyKind m_kind;
    WorkContext m_context;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<SubAssyRules> m_rules;
    std::unique_ptr<CarBoxes> m_boxes;
    QFrame *m_frame = nullptr;
    PartRowView *m_rows = nullptr;
    bool m_unloaded = false;
};
