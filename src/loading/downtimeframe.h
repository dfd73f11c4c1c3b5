#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

class LoadScreenRules;
class QLabel;
class QListWidget;

// The downtime question `dtframe` of the loading screen: asked after a Load that followed a
// stop of the line, answered only by a reason.
class DowntimeFrame : public QFrame
{
    Q_OBJECT
public:
    DowntimeFrame(QWidget *parent, LoadScreenRules &screen);
    void setReasons(const QStringList &reasons);
    void ask(const QString &caption);
    QLabel *minutesLabel() const { return m_minutes; }

private:
    void onOk();
    LoadScreenRules &m_screen;
    QLabel *m_minutes = nullptr;
    QListWidget *m_list = nullptr;
};
