#pragma once

#include "unloading/colourcorrection.h"
#include "unloading/unloadaction.h"
#include "unloading/unloaddialogrules.h"

#include "floor/recalc.h"
#include "startup/session.h"

#include <QFrame>
#include <QString>

class FlexGrid;
class QLabel;
class QLineEdit;
class NextFrame;

// The unload dialog `loadframe` over the line list: the jig's parts in `jiggrid` (one part a
// position, or counted), the jig and trolley numbers, the comments, "Unload", the paging and
// "Cancel"; inside it the colour correction `colourframe`, the next-step frame `nextframe`
// and "Recalc times". It only shows the rules' rows and asks what they ask.
class UnloadDialog : public QFrame
{
    Q_OBJECT
public:
    UnloadDialog(QWidget *parent, Db &db, const QString &cell, const WorkContext &context);
    ~UnloadDialog() override;

    // The jig touched on the line list, shown from its first part.
    void openFor(const UnloadPick &pick);
    // The colour list of the correction, read with the screen's load.
    void loadColours();
    // The line's settings as the screen's load read them.
    void setLine(const LineSettings &line) { m_line = line; }

    UnloadDialogRules &rules() { return m_rules; }
    ColourCorrection &colours() { return m_colours; }
    QLabel *logoLabel() const { return m_logo; }

    // The Unload's questions and messages as the station shows them.
    UnloadPrompts prompts();

signals:
    // A jig was unloaded or recoloured (or turned out unloaded already): the line list is
    // read again.
    void listChanged();
    // "Recalc times": the screen recalculates its line's expected times.
    void recalcRequested();

private:
    void buildControls();
    void buildColourFrame();
    void fillJigGrid();
    void showPosition(int index);
    void showCountRow(int index);
    void showCountView();
    void showTopRow(int row);
    void onJigGridClicked();
    void onCountTouched(int index, int col);
    void onUnload();
    void onUnloaded(const QVector<NextStepEntry> &entries);
    void onAddComment();
    void onCorrectColour();
    void onSelectColour();
    void finish();

    Db &m_db;
    QString m_cell;
    WorkContext m_context;
    LineSettings m_line;
    UnloadDialogRules m_rules;
    ColourCorrection m_colours;

    FlexGrid *m_grid = nullptr;
    QLineEdit *m_trolley = nullptr;
    QLineEdit *m_jig = nullptr;
    QLineEdit *m_plannerComment = nullptr;
    QLineEdit *m_comment = nullptr;
    QLabel *m_logo = nullptr;
    QWidget *m_colourFrame = nullptr;
    FlexGrid *m_coloursGrid = nullptr;
    NextFrame *m_next = nullptr;
};
