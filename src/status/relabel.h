#pragma once

#include "status/relabelrules.h"

#include "floor/pickergrids.h"

#include <QDialog>
#include <memory>

class FlexGrid;
class QLabel;
class QLineEdit;
class QPushButton;
struct WorkContext;

// The relabel screen `relabel`: the parts and colour pickers, the choice line, "Print Label"
// and the jig check of the part handed over. Its load runs in the constructor (a
// configuration or database fault there is a fatal Fault); every opening starts afresh.
class RelabelScreen : public QDialog
{
    Q_OBJECT
public:
    // `mypartid` the part to relabel, `caption` its caption as the opener shows it.
    RelabelScreen(const WorkContext &context, qint32 mypartid, const QString &caption,
                  QWidget *parent = nullptr);
    ~RelabelScreen() override;

    RelabelRules &rules() { return *m_rules; }

private:
    void buildControls();
    void load(const WorkContext &context, qint32 mypartid, const QString &caption);
    void partPressed();
    void colourPressed();
    void showChoice();
    void showAllColours();
    void printLabel();
    void jigcheck();

    std::unique_ptr<Db> m_db;
    std::unique_ptr<RelabelRules> m_rules;
    PickerPages m_pages;

    QLabel *m_userLabel = nullptr;
    QLabel *m_caption = nullptr;
    QLabel *m_cellLabel = nullptr;
    QLineEdit *m_myid = nullptr;
    QLabel *m_choice = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_down = nullptr;
    QPushButton *m_print = nullptr;
    FlexGrid *m_partsGrid = nullptr;
    FlexGrid *m_coloursGrid = nullptr;
    FlexGrid *m_checkGrid = nullptr;
};

// "Re-label" of the status-change screen: the relabel screen for the part, modal over
// `parent`, until its "Exit".
void runRelabel(const WorkContext &context, qint32 mypartid, const QString &caption,
                QWidget *parent);
