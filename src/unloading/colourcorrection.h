#pragma once

#include "floor/pickers.h"
#include "platform/db.h"
#include "platform/paging.h"

class UnloadDialogRules;

#include <QString>
#include <QVector>
#include <optional>

// The colour correction of the unload dialog: the open jig was painted in another colour
// than recorded. The jig takes the colour the operator picks, and its parts no longer fill
// the demands they were planned for.
class ColourCorrection
{
public:
    static constexpr int pageSize = 6;
    static inline const QString unallocated = QStringLiteral("Unallocated");

    explicit ColourCorrection(Db &db);

    // The colour list, read when the screen loads: every colour with its code, each pair
    // once, in colour order. The paging starts at the first row.
    const QVector<ColourLine> &load();
    const QVector<ColourLine> &colours() const { return m_colours; }

    // "Correct Colour": the frame opens with no colour chosen; the operator touches one.
    void start();
    // A touch on row `index` of the list (0 is the first colour).
    void touch(int index);
    std::optional<QString> chosen() const;

    enum class Outcome {
        NoColour,          // nothing touched (or an empty colour): say noColourMessage; stay open
        Unchanged,         // the jig has that colour already, or is gone: nothing written
        AlreadyUnloaded,   // another station took the jig off the line: nothing written
        PartsChanged,      // another station changed its parts since the opening: nothing written
        Corrected          // the jig and its parts are written
    };
    // "Select" for the jig open in `dialog`, one transaction, only while the jig is still in
    // the line and its parts are as the dialog read them: the header's colour, then every part
    // that fills a demand: its demand's slot of the jig's route step becomes "Unallocated",
    // and the part keeps the demand in history_id and links to 999. Parts linked to 0 or 999
    // are passed over.
    Outcome select(const UnloadDialogRules &dialog);
    static QString noColourMessage() { return QStringLiteral("Please seelct a colour"); }
    static QString partsChangedMessage();
    static QString messageTitle() { return QStringLiteral("Unload"); }

    // "Up" and "Down" of the colour list: the grid row shown first (the header is row 0).
    int topRow() const { return m_page.position(); }
    int pageUp() { return m_page.up(); }
    int pageDown() { return m_page.down(int(m_colours.size())); }

private:
    Db &m_db;
    QVector<ColourLine> m_colours;
    std::optional<int> m_touched;
    PagePosition m_page{pageSize};
};
