#pragma once
//! The channel and direct-message sheets' view of the model's sheet state, in forms QML reads.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

class ChatScreenContext;
class ChatSheets;

// The new-channel and edit-channel sheets share one layout; `channel…` reads the fields of the sheet
// that is presented (the edit fields while editing, the new-channel fields otherwise), and each
// write goes to the same one. Writes land in the model at once; nothing is kept here.
// Not final: QML derives its element wrapper from it.
class ChatComposerSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    //! The chat screen's context, whose sheet state this shows; null (or one without sheets) shows
    //! no sheet.
    Q_PROPERTY(kavlo::ChatScreenContext *context READ context WRITE setContext NOTIFY contextChanged)
    //! "newChannel", "editChannel", "newDirectMessage", or empty while no sheet is presented.
    Q_PROPERTY(QString presentedKind READ presentedKind NOTIFY changed)
    //! Tells two presentations apart (editing channel A, then B, are two sheets).
    Q_PROPERTY(QString presentedID READ presentedID NOTIFY changed)
    Q_PROPERTY(QString channelName READ channelName WRITE setChannelName NOTIFY changed)
    Q_PROPERTY(QString channelTopic READ channelTopic WRITE setChannelTopic NOTIFY changed)
    Q_PROPERTY(bool channelIsPrivate READ channelIsPrivate WRITE setChannelIsPrivate NOTIFY changed)
    Q_PROPERTY(QStringList channelSelectedMemberIDs READ channelSelectedMemberIDs NOTIFY changed)
    Q_PROPERTY(QString channelErrorMessage READ channelErrorMessage NOTIFY changed)
    //! The error line's words while they refuse the name typed (`ChatSheets::refusesNewChannelName`),
    //! else empty: the name field is in error then, described by them.
    Q_PROPERTY(QString channelNameError READ channelNameError NOTIFY changed)
    Q_PROPERTY(bool isSubmittingChannel READ isSubmittingChannel NOTIFY changed)
    Q_PROPERTY(bool canSubmitChannel READ canSubmitChannel NOTIFY changed)
    Q_PROPERTY(QString directMessageParticipantID READ directMessageParticipantID NOTIFY changed)
    Q_PROPERTY(QString directMessageErrorMessage READ directMessageErrorMessage NOTIFY changed)
    Q_PROPERTY(bool isOpeningDirectMessage READ isOpeningDirectMessage NOTIFY changed)
    Q_PROPERTY(bool canOpenDirectMessage READ canOpenDirectMessage NOTIFY changed)

public:
    explicit ChatComposerSheetModel(QObject *parent = nullptr);

    [[nodiscard]] ChatScreenContext *context() const;
    void setContext(ChatScreenContext *context);

    [[nodiscard]] QString presentedKind() const;
    [[nodiscard]] QString presentedID() const;
    [[nodiscard]] QString channelName() const;
    [[nodiscard]] QString channelTopic() const;
    [[nodiscard]] bool channelIsPrivate() const;
    [[nodiscard]] QStringList channelSelectedMemberIDs() const;
    [[nodiscard]] QString channelErrorMessage() const;
    [[nodiscard]] QString channelNameError() const;
    [[nodiscard]] bool isSubmittingChannel() const;
    [[nodiscard]] bool canSubmitChannel() const;
    [[nodiscard]] QString directMessageParticipantID() const;
    [[nodiscard]] QString directMessageErrorMessage() const;
    [[nodiscard]] bool isOpeningDirectMessage() const;
    [[nodiscard]] bool canOpenDirectMessage() const;

    void setChannelName(const QString &name);
    void setChannelTopic(const QString &topic);
    void setChannelIsPrivate(bool isPrivate);

    Q_INVOKABLE void toggleChannelMember(const QString &memberID);
    //! Create or save, by the presented sheet; the model checks its rule again.
    Q_INVOKABLE void submitChannel();
    Q_INVOKABLE void chooseDirectMessageParticipant(const QString &memberID);
    Q_INVOKABLE void openDirectMessage();
    //! Cancel, Escape, or the platform closing the sheet.
    Q_INVOKABLE void dismiss();

signals:
    void contextChanged();
    void changed();
    //! The sheet opened the conversation it made or found, and is about to be dismissed.
    void conversationOpened();

private:
    [[nodiscard]] bool isEditing() const;

    QPointer<ChatScreenContext> m_context;
    QPointer<ChatSheets> m_sheets;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_openedConnection;
    QMetaObject::Connection m_savedConnection;
};

} // namespace kavlo
