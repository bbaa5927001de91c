#pragma once
//! The sidebar's channels and direct messages: a list model over a plain store whose changes are
//! published once per batch.

#include "KavloCore/Domain/Conversation.h"
#include "KavloFeatures/Shared/ValueListModel.h"

#include <QHash>
#include <QList>
#include <QUuid>

namespace kavlo {

// The chat engine edits the store (`conversations()`, `find`, `append`, `remove`, `sortByActivity`)
// freely inside one operation; views see nothing until `publish()`, which compares the store with
// what they last saw (the list model's keyed comparison) and tells them in as few signals as it can:
// one removal per contiguous run of removed rows, one layout change when the order moved (the new
// rows inserted at the end in one signal just before it) or else one insertion per run of new rows,
// and one `dataChanged` per row that shows something else (what its roles give, and the
// participants of a direct message, which its title names; not the members of a channel). A batch
// of events therefore costs each view one pass, however many events touched the same row.
class ConversationListModel final : public ValueListModel<Conversation> {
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

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

signals:
    //! Once per publish that changed anything.
    void conversationsChanged();

protected:
    [[nodiscard]] QUuid rowID(const Conversation &conversation) const override { return conversation.id(); }
    [[nodiscard]] QVariant value(const Conversation &conversation, int role) const override;
    [[nodiscard]] bool resetsFor(const ListChange &) const override { return false; }
    //! Any row out of place: the views take a new order at once, whatever moved.
    [[nodiscard]] qsizetype mostRowsMovedOneByOne() const override { return 0; }
    [[nodiscard]] std::optional<QList<int>> changedRoles(
        const Conversation &shown, const Conversation &next) const override;

private:
    void rebuildIndex();

    QList<Conversation> m_store;
    QHash<QUuid, qsizetype> m_storeIndex;
};

} // namespace kavlo
