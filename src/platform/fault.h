#pragma once

#include <QString>
#include <stdexcept>

// A failure the program tells the operator in words. Most end one operator action: the
// action's Transaction guards roll back as the fault passes, the message is shown and the
// screen stays usable. A fault in the station's start-up configuration (a settings file that
// must be there, a screen's connection to the shared database) ends the program after its one
// message.
class Fault : public std::runtime_error
{
public:
    enum class Scope { Action, Program };

    explicit Fault(const QString &message, Scope scope = Scope::Action)
        : std::runtime_error(message.toStdString()), m_message(message), m_scope(scope) {}
    // A fault that ends the program.
    static Fault fatal(const QString &message) { return Fault(message, Scope::Program); }

    QString message() const { return m_message; }
    bool endsProgram() const { return m_scope == Scope::Program; }

private:
    QString m_message;
    Scope m_scope;
};
