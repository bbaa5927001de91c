#pragma once
//! Where the window learns that the application became active: the running QGuiApplication, or a
//! test that says so.

#include <QObject>

namespace kavlo {

// Not final: tests drive a plain instance through `setApplicationState`.
class ApplicationStateSource : public QObject {
    Q_OBJECT

public:
    //! Forwards the running application's state changes; without one nothing arrives by itself.
    explicit ApplicationStateSource(QObject *parent = nullptr);

    //! Announces a state, as the application does when the desktop activates or leaves the window.
    void setApplicationState(Qt::ApplicationState state);

signals:
    void applicationStateChanged(Qt::ApplicationState state);
};

} // namespace kavlo
