#pragma once

#include "floor/qualityquestions.h"

#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPoint;
class QLineEdit;
class QPushButton;
class QWidget;
struct CompletePress;
struct Operator;
struct PartScan;
struct StationSettings;
enum class BadgeScan;

// The headings over the part rows: Label7 "Parts assigned / required" at `label7` (left, top),
// and, centred at `top`, Label6 "Allocated part status" and Label8 "Available parts" over
// the status and stock columns, which begin at `statusLeft` and `stockLeft`; in twips.
void addRowHeadings(QWidget *parent, const QPoint &label7, int top, int statusLeft,
                    int stockLeft);

// What the assembly, aftermarket and bespoke screens share at the same places: the car box
// myid, the part box scanitem, the last part found (thispart), "Complete", the badge box with
// its caption, the signed-on user, "Cancel", the logo and the location line; and the rules of
// the car and badge boxes through a car's cycle (waiting for a badge, for a car, car loaded).
class CarBoxes
{
public:
    // Builds the controls on `form`; "Complete" is `completeHeight` twips high. In badge-scan
    // mode the car box waits for a badge.
    CarBoxes(QWidget *form, int completeHeight, bool badgeMode);

    // The screen start: the caption of the location line, the user signed on, and the
    // screen waiting for a car (or for a badge).
    void screenStart(const QString &location, const QString &myuser);
    // The badge box and its caption are there in badge-scan mode only, in every state; the
    // car box then waits for a badge.
    void waitForBadgeOrCar();
    // No car: the car box (or the badge box) ready for the next, the part box empty and shut.
    void readyForNextCar();
    // A car is loaded: its parts are scanned next.
    void carLoaded();
    // A badge signed `myuser` on: the car box is open again, whatever the state.
    void badgeAccepted(const QString &myuser);
    // The part a scan found, red until a row of the car holds it.
    void showPart(const PartScan &scan);

    // What an Enter in the part box does with a number that names no part.
    enum class UnknownPart { KeptForCorrection, Emptied };
    // An Enter in the part box: `placepart` puts the part on a row of the car; the part found
    // is shown and the box emptied, `refreshRows` runs when a row took it, and a part on the
    // car already or a number that names none is told.
    void partScanned(const std::function<PartScan(const QString &)> &placepart,
                     UnknownPart unknown, const std::function<void()> &refreshRows);
    // An Enter in the badge box: `scanBadge` signs the badge's user on; a refused badge is
    // told.
    void badgeScanned(const std::function<BadgeScan(const QString &)> &scanBadge,
                      const Operator &signedOn);
    // "Complete": `complete` runs with the quality-check dialog over the form, `refreshRows`
    // shows the rows as they now stand, and a refused car is told. A completed car leaves the
    // boxes ready for the next and is returned.
    std::optional<CompletePress> completeCar(
        const StationSettings &settings,
        const std::function<CompletePress(const QualityAsker &)> &complete,
        const std::function<void()> &refreshRows);
    // The focus rule on activation: the badge box while the screen waits for a badge, the car
    // box while it waits for a car; with a car loaded the focus stays where it was, so that a
    // part scanned after a message goes into the part box again.
    void focusEntryBox();

    bool badgeMode() const { return m_badgeMode; }

    QLineEdit *myid = nullptr;
    QLineEdit *scanitem = nullptr;
    QLineEdit *myscanid = nullptr;
    QLabel *thispart = nullptr;
    QLabel *scanLabel = nullptr;
    QLabel *userLabel = nullptr;
    QLabel *cellLabel = nullptr;
    QPushButton *complete = nullptr;
    QPushButton *cancel = nullptr;

private:
    QWidget *m_form;
    bool m_badgeMode;
};
