#pragma once
//! A network access manager that notes how much of an answer its replies ever held unread.

#include <QNetworkAccessManager>

namespace kavlo::test {

// Each reply is watched from before the code under test connects to it, so at every arrival the
// watch runs first and sees everything the reply holds that its reader has not taken yet: how far
// the transport has read ahead of the code under test, and what a reader that takes nothing lets
// pile up.
class BufferWatchingNetworkAccessManager final : public QNetworkAccessManager {
public:
    explicit BufferWatchingNetworkAccessManager(QObject *parent = nullptr);

    //! The most answer bytes any reply held unread when more arrived, over all replies so far.
    [[nodiscard]] qint64 largestUnreadAnswerBytes() const noexcept { return m_largestUnreadAnswerBytes; }
    //! The largest read buffer any reply had when an answer's head or body arrived (0 is unbounded), over all
    //! replies so far; -1 before any answer arrived.
    [[nodiscard]] qint64 largestReadBufferSize() const noexcept { return m_largestReadBufferSize; }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    qint64 m_largestUnreadAnswerBytes = 0;
    qint64 m_largestReadBufferSize = -1;
};

} // namespace kavlo::test
