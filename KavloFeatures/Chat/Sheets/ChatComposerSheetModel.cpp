/*
 * Presents the sheets for creating a channel, editing one and opening a direct message as flat
 * properties and actions. It keeps no sheet data itself: getters read the ChatSheets of the
 * current context, while setters and actions work on it and emit changed so that readers fetch the
 * values again. One set of channel accessors serves both channel sheets, with isEditing choosing
 * between the editing and the new-channel fields on each call. Without a context, getters return
 * empty values or false and actions do nothing.
 */
#include "KavloFeatures/Chat/Sheets/ChatComposerSheetModel.h"

#include "KavloFeatures/Chat/View/ChatScreenContext.h"
#include "KavloFeatures/Chat/View/ChatSheets.h"

#include <chrono>

namespace kavlo {

using namespace std::chrono_literals;

namespace {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

// Text that does not parse gives a null id, which the callers check for before they touch the
// sheets.
QUuid uuidFrom(const QString &text)
{
    return QUuid::fromString(text);
}

} // namespace

ChatComposerSheetModel::ChatComposerSheetModel(QObject *parent)
    : QObject(parent)
{
}

ChatScreenContext *ChatComposerSheetModel::context() const
{
    return m_context.data();
}

void ChatComposerSheetModel::setContext(ChatScreenContext *context)
{
    if (context == m_context)
        return;
    // The old connections go before the pointers change; otherwise the previous sheets would keep
    // signalling through this model after the switch.
    disconnect(m_connection);
    disconnect(m_openedConnection);
    disconnect(m_savedConnection);
    m_context = context;
    m_sheets = context ? context->parts().sheets : nullptr;
    if (ChatSheets *sheets = m_sheets) {
        m_connection = connect(sheets, &ChatSheets::changed, this, &ChatComposerSheetModel::changed);
        m_openedConnection
            = connect(sheets, &ChatSheets::conversationOpened, this, &ChatComposerSheetModel::conversationOpened);
        // A saved channel is told, as a saved profile or project is: the sheet that said so goes with
        // the save.
        m_savedConnection = connect(sheets, &ChatSheets::channelUpdated, this, [this](const Conversation &saved) {
            // Runs at some later save, so the context is checked at that moment and not when the
            // connection is made.
            if (m_context)
                m_context->showToast(ToastState::after(
                    QStringLiteral("Channel saved"), saved.name, QStringLiteral("checkmark.circle"), 3s));
        });
    }
    // Emitted for a null context too, since the values read through the context may differ after
    // the switch.
    emit contextChanged();
    emit changed();
}

// Also false when no sheet or the direct message sheet is presented, so the channel accessors then
// use the new-channel fields.
bool ChatComposerSheetModel::isEditing() const
{
    return m_sheets && m_sheets->presentedChatComposerSheet
        && m_sheets->presentedChatComposerSheet->kind() == ChatComposerSheet::Kind::editChannel;
}

QString ChatComposerSheetModel::presentedKind() const
{
    if (!m_sheets || !m_sheets->presentedChatComposerSheet)
        return QString();
    switch (m_sheets->presentedChatComposerSheet->kind()) {
    case ChatComposerSheet::Kind::newChannel:
        return QStringLiteral("newChannel");
    case ChatComposerSheet::Kind::editChannel:
        return QStringLiteral("editChannel");
    case ChatComposerSheet::Kind::newDirectMessage:
        return QStringLiteral("newDirectMessage");
    }
    return QString();
}

QString ChatComposerSheetModel::presentedID() const
{
    return m_sheets && m_sheets->presentedChatComposerSheet ? m_sheets->presentedChatComposerSheet->id() : QString();
}

QString ChatComposerSheetModel::channelName() const
{
    if (!m_sheets)
        return QString();
    return isEditing() ? m_sheets->editingChannelName : m_sheets->newChannelName;
}

QString ChatComposerSheetModel::channelTopic() const
{
    if (!m_sheets)
        return QString();
    return isEditing() ? m_sheets->editingChannelTopic : m_sheets->newChannelTopic;
}

bool ChatComposerSheetModel::channelIsPrivate() const
{
    if (!m_sheets)
        return false;
    return isEditing() ? m_sheets->editingChannelIsPrivate : m_sheets->newChannelIsPrivate;
}

QStringList ChatComposerSheetModel::channelSelectedMemberIDs() const
{
    QStringList ids;
    if (!m_sheets)
        return ids;
    for (const QUuid &id :
        isEditing() ? m_sheets->editingChannelSelectedMemberIDs : m_sheets->newChannelSelectedMemberIDs)
        ids.append(uuidText(id));
    // Sorted as text, so the same members give the same list whatever order the sheets hold them
    // in.
    ids.sort();
    return ids;
}

QString ChatComposerSheetModel::channelErrorMessage() const
{
    if (!m_sheets)
        return QString();
    return (isEditing() ? m_sheets->updateChannelErrorMessage : m_sheets->createChannelErrorMessage)
        .value_or(QString());
}

// Returns the channel error only when the sheets refuse the name itself; other failures appear in
// channelErrorMessage but not here.
QString ChatComposerSheetModel::channelNameError() const
{
    if (!m_sheets)
        return QString();
    return (isEditing() ? m_sheets->refusesEditedChannelName() : m_sheets->refusesNewChannelName())
        ? channelErrorMessage()
        : QString();
}

bool ChatComposerSheetModel::isSubmittingChannel() const
{
    if (!m_sheets)
        return false;
    return isEditing() ? m_sheets->isUpdatingChannel : m_sheets->isCreatingChannel;
}

bool ChatComposerSheetModel::canSubmitChannel() const
{
    if (!m_sheets)
        return false;
    return isEditing() ? m_sheets->canSubmitEditedChannel() : m_sheets->canSubmitNewChannel();
}

QString ChatComposerSheetModel::directMessageParticipantID() const
{
    return m_sheets && m_sheets->newDirectMessageParticipantID ? uuidText(*m_sheets->newDirectMessageParticipantID)
                                                               : QString();
}

QString ChatComposerSheetModel::directMessageErrorMessage() const
{
    return m_sheets ? m_sheets->directMessageErrorMessage.value_or(QString()) : QString();
}

bool ChatComposerSheetModel::isOpeningDirectMessage() const
{
    return m_sheets && m_sheets->isOpeningDirectMessage;
}

bool ChatComposerSheetModel::canOpenDirectMessage() const
{
    return m_sheets && m_sheets->canOpenDirectMessage();
}

// The sheet state is plain fields of the model; a write here announces itself, since the model
// announces only what its own operations change. Each goes through the sheets' `editInput`, which
// takes the error line that spoke of the input as it was.
void ChatComposerSheetModel::setChannelName(const QString &name)
{
    // The conditional yields the chosen field itself and not a copy, so editInput can write to it.
    // The signal goes out only when editInput returns true.
    if (m_sheets && m_sheets->editInput(isEditing() ? m_sheets->editingChannelName : m_sheets->newChannelName, name))
        emit changed();
}

void ChatComposerSheetModel::setChannelTopic(const QString &topic)
{
    if (m_sheets && m_sheets->editInput(isEditing() ? m_sheets->editingChannelTopic : m_sheets->newChannelTopic, topic))
        emit changed();
}

void ChatComposerSheetModel::setChannelIsPrivate(bool isPrivate)
{
    if (m_sheets
        && m_sheets->editInput(
            isEditing() ? m_sheets->editingChannelIsPrivate : m_sheets->newChannelIsPrivate, isPrivate))
        emit changed();
}

void ChatComposerSheetModel::toggleChannelMember(const QString &memberID)
{
    const QUuid id = uuidFrom(memberID);
    if (!m_sheets || id.isNull())
        return;
    if (isEditing())
        m_sheets->toggleEditingChannelMember(id);
    else
        m_sheets->toggleNewChannelMember(id);
    // Emitted after either toggle, with no result to check, unlike the setters that go through
    // editInput.
    emit changed();
}

void ChatComposerSheetModel::submitChannel()
{
    if (!m_sheets)
        return;
    // The presented sheet decides the operation: the edit sheet updates its channel, and otherwise
    // a channel is created.
    if (isEditing())
        m_sheets->updateChannel();
    else
        m_sheets->createChannel();
    // Announces what the call changed before it returned; later changes arrive through the
    // connection made in setContext.
    emit changed();
}

void ChatComposerSheetModel::chooseDirectMessageParticipant(const QString &memberID)
{
    const QUuid id = uuidFrom(memberID);
    // An empty or malformed id leaves the chosen participant as it was, so a choice cannot be
    // cleared through this method.
    if (m_sheets && !id.isNull() && m_sheets->editInput(m_sheets->newDirectMessageParticipantID, id))
        emit changed();
}

void ChatComposerSheetModel::openDirectMessage()
{
    if (!m_sheets)
        return;
    m_sheets->openDirectMessage();
    emit changed();
}

void ChatComposerSheetModel::dismiss()
{
    // With nothing presented there is nothing to close, and no signal is emitted.
    if (!m_sheets || !m_sheets->presentedChatComposerSheet)
        return;
    m_sheets->dismissChatComposer();
    emit changed();
}

} // namespace kavlo

// The types of the part properties are complete only here.
#include "moc_ChatComposerSheetModel.cpp"
