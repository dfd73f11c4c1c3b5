#pragma once

#include "expedite/expediterules.h"
#include "startup/session.h"

#include <QWidget>
#include <array>
#include <memory>

class FlexGrid;
class QLabel;
class QTimer;

// The expedite board `expedite` of an "EX" cell: nine family grids side by side, "<<" and
// ">>" that move them, "Switch Customer", the customer shown in Label1 and the progress in
// the window caption; Timer1 rebuilds one family every two minutes. While its figures are
// not current (the last rebuild failed) a notice over the grids says so and why. Its load
// runs in the constructor (a configuration or database fault there is a fatal Fault). Closing
// it ends the program: it never returns to sign-in.
class ExpediteScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ExpediteScreen(const WorkContext &context, QWidget *parent = nullptr);
    ~ExpediteScreen() override;

    ExpediteBoard &rules() { return *m_rules; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void load();
    void showBoard();
    void showStaleNotice();
    void fillGrid(int k);
    void placegrids();

    WorkContext m_context;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<ExpediteBoard> m_rules;

    std::array<FlexGrid *, ExpediteBoard::familyCount> m_grids{};
    std::array<int, ExpediteBoard::familyCount> m_drawn{};   // the revision each grid shows
    QLabel *m_label = nullptr;
    QLabel *m_notice = nullptr;
    int m_gridTop = 0;                                       // twips, below the notice
    QTimer *m_timer = nullptr;
};
