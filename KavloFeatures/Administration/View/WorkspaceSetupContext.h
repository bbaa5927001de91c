#pragma once
//! What the workspace setup gate is given: the setup form its fields bind to.

#include <QObject>

Q_MOC_INCLUDE("KavloFeatures/Administration/Model/WorkspaceSetup.h")

namespace kavlo {

class WorkspaceSetup;

//! The part the gate presents: create a workspace or join one.
struct WorkspaceSetupParts {
    WorkspaceSetup *setup = nullptr;
};

// The application model makes one for the window; the shell hands it to the gate
// (`WorkspaceSetupGateView.context`). The form announces its own changes and runs its own
// operations, so the gate needs nothing of the model beyond it, and no notice of changes either.
class WorkspaceSetupContext : public QObject {
    Q_OBJECT
    //! The setup form; the gate's fields and buttons bind to it.
    Q_PROPERTY(kavlo::WorkspaceSetup *setup READ setup CONSTANT)

public:
    explicit WorkspaceSetupContext(WorkspaceSetupParts parts, QObject *parent = nullptr)
        : QObject(parent)
        , m_parts(parts)
    {
    }

    [[nodiscard]] const WorkspaceSetupParts &parts() const noexcept { return m_parts; }
    [[nodiscard]] WorkspaceSetup *setup() const noexcept { return m_parts.setup; }

private:
    WorkspaceSetupParts m_parts;
};

} // namespace kavlo
