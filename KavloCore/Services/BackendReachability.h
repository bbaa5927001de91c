#pragma once
//! Word that the backend can be reached: one of its requests was just answered.

#include <QObject>

namespace kavlo {

// The live client core says so for every request it sends that the backend answers with a success
// status, whatever service it belongs to (reads, writes, read marks, task and notification calls,
// uploads). An error status, a transport failure or a cancelled request says nothing: a backend
// that answers with errors is not one that has been reached. Whoever waits for the backend (work
// paused after its reads kept failing) listens here, so that no caller has to pass the word on.
//
// Lives and is told on the main event loop; listeners run inline, inside `noteReached`.
class BackendReachability final : public QObject {
    Q_OBJECT

public:
    explicit BackendReachability(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    //! The backend answered a request with a success status.
    void noteReached() { emit reached(); }

signals:
    void reached();
};

} // namespace kavlo
