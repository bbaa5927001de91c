#pragma once
//! The open change streams of one event kind in an in-memory store, by workspace.

#include "KavloCore/Async/AsyncStream.h"

#include <QHash>
#include <QUuid>

#include <exception>
#include <memory>
#include <utility>

namespace kavlo {

// Part of its store and, like it, only touched on the main event loop. open() registers a stream
// before it returns, so every event published after the call is buffered for it even before its
// consumer starts reading. The registry never ends a registered stream; when the consumer drops it
// (or cancels its next()), the registration goes at once. Streams still open when the registry is
// destroyed end with it.
template <typename Event> class StoreSubscriptions final {
public:
    StoreSubscriptions() = default;
    ~StoreSubscriptions()
    {
        // Open streams end when their continuations go with the map below; their termination
        // callbacks must then find the registry gone.
        m_lifetime.reset();
    }
    StoreSubscriptions(const StoreSubscriptions &) = delete;
    StoreSubscriptions &operator=(const StoreSubscriptions &) = delete;

    //! A new stream of the workspace's events, registered before it returns.
    [[nodiscard]] AsyncStream<Event> open(QUuid workspaceID)
    {
        const QUuid streamID = QUuid::createUuid();
        auto [stream, continuation] = AsyncStream<Event>::makeStream();
        m_byWorkspace[workspaceID].insert(streamID, continuation);
        // Runs once, when the consumer drops the stream or its next() is cancelled. Everything runs
        // on the one event loop, so the registration can go at once rather than on a later turn.
        continuation.setOnTermination([this, alive = std::weak_ptr<const bool>(m_lifetime), streamID, workspaceID] {
            if (alive.lock())
                remove(streamID, workspaceID);
        });
        return std::move(stream);
    }

    //! A stream that fails with `error` at its first wait; nothing is registered.
    [[nodiscard]] static AsyncStream<Event> denied(std::exception_ptr error)
    {
        auto [stream, continuation] = AsyncStream<Event>::makeStream();
        continuation.finish(std::move(error));
        return std::move(stream);
    }

    //! Hands `event` to every stream open for the workspace.
    void publish(const Event &event, QUuid workspaceID) const
    {
        const auto workspace = m_byWorkspace.constFind(workspaceID);
        if (workspace == m_byWorkspace.constEnd())
            return;
        // yield() only buffers (a waiting consumer resumes on a later turn), so no consumer code
        // runs here and the map cannot change under the loop.
        for (const auto &continuation : *workspace)
            continuation.yield(event);
    }

    //! The streams open for the workspace (diagnostics and tests).
    [[nodiscard]] int count(QUuid workspaceID) const
    {
        const auto workspace = m_byWorkspace.constFind(workspaceID);
        return workspace == m_byWorkspace.constEnd() ? 0 : int(workspace->size());
    }

private:
    void remove(QUuid streamID, QUuid workspaceID)
    {
        const auto workspace = m_byWorkspace.find(workspaceID);
        if (workspace == m_byWorkspace.end())
            return;
        // Taken out of the map before it is dropped: dropping the last copy of a continuation ends
        // its stream, and that must not happen while the map is half updated.
        const auto removed = workspace->take(streamID);
        if (workspace->isEmpty())
            m_byWorkspace.erase(workspace);
    }

    std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
    QHash<QUuid, QHash<QUuid, typename AsyncStream<Event>::Continuation>> m_byWorkspace;
};

} // namespace kavlo
