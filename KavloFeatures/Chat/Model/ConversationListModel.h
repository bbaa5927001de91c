#pragma once
//! The sidebar's channels and direct messages: a list model over a plain store whose changes are
//! published once per batch.

#include "KavloCore/Domain/Conversation.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

namespace kavlo {

// The chat engine edits the store (`conversations()`, `find`, `append`, `remove`, `sortByActivity`)
// freely inside one operation; views see nothing until `publish()`, which compares the store with
// what they last saw and tells them in as few signals as it can: one removal per contiguous run of
// removed rows, one insertion for all new rows, one layout change when the order moved, and one
// `dataChanged` per row that shows something else (what its roles give, and the participants of a
// direct message, which its title names; not the members of a channel). A batch of events therefore
// costs each view one pass, however many events touched the same row.
class ConversationListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        TopicRole,
        KindRole,
        IsPrivateRole,
        UnreadCountRole,
        LastActivityAtRole,
        IsArchivedRole,
    };
    Q_ENUM(Roles)

    explicit ConversationListModel(QObject *parent = nullptr);

    // The store.
    [[nodiscard]] const QList<Conversation> &conversations() const noexcept { return m_store; }
    [[nodiscard]] const Conversation *find(const QUuid &id) const;
    [[nodiscard]] Conversation *find(const QUuid &id);
    void append(Conversation conversation);
    void remove(const QUuid &id);
    void replaceAll(QList<Conversation> conversations);
    //! Latest activity first; equal times by name, localized and case-insensitive; stable.
    void sortByActivity();

    //! Tells the views what changed in the store since the last call.
    void publish();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    //! Once per publish that changed anything.
    void conversationsChanged();

private:
    void rebuildIndex();

    QList<Conversation> m_store;
    QHash<QUuid, qsizetype> m_storeIndex;
    QList<Conversation> m_published;
};

} // namespace kavlo
