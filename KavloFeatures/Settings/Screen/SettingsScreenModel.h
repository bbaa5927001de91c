#pragma once
//! The settings page's, profile gate's and onboarding preview's view of their context, in forms
//! QML reads, and the one operation behind each of their controls.

#include "KavloFeatures/Settings/View/SettingsScreenContext.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kavlo {

// Given a context, converts on each change of it or its parts and keeps only presentation state of
// the settings page: the sheet it shows ("" for none, "onboardingPreview" or "inviteManagement") and
// whether it is on screen (for the draft resets on appear, on a new user and on leaving). Each of the
// page's maps is announced by its own signal, only when it differs. The rules come from
// SettingsPresenter, the profile form and the context; the picture import is ProfileAvatarImport; the
// profile edits and the save are the profile form's. Without a context the maps are empty, `isReady`
// is false and every operation does nothing.
//
// The workspace administration sheet is not the settings page's to draw: the page sets
// `presentedSheet` to "inviteManagement", and the window's overlay layer shows the sheet while it is
// so, and calls `dismissSheet()` when it closes. The choice is the context's, so every screen model
// over the same context sees it.
// Not final: QML derives its element wrapper from it.
class SettingsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavlo::SettingsScreenContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(bool isReady READ isReady NOTIFY contextChanged)
    Q_PROPERTY(QVariantMap profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(QVariantMap workspace READ workspace NOTIFY workspaceChanged)
    Q_PROPERTY(QVariantMap notifications READ notifications NOTIFY notificationsChanged)
    Q_PROPERTY(bool compactSidebarEnabled READ compactSidebarEnabled WRITE setCompactSidebarEnabled NOTIFY
            compactSidebarEnabledChanged)
    Q_PROPERTY(QVariantMap onboarding READ onboarding NOTIFY onboardingChanged)
    Q_PROPERTY(QString presentedSheet READ presentedSheet WRITE setPresentedSheet NOTIFY presentedSheetChanged)

public:
    explicit SettingsScreenModel(QObject *parent = nullptr);
    ~SettingsScreenModel() override;

    [[nodiscard]] SettingsScreenContext *context() const;
    void setContext(SettingsScreenContext *context);
    [[nodiscard]] bool isReady() const { return !m_model.isNull(); }

    [[nodiscard]] QVariantMap profile() const { return m_profile; }
    [[nodiscard]] QVariantMap workspace() const { return m_workspace; }
    [[nodiscard]] QVariantMap notifications() const { return m_notifications; }
    [[nodiscard]] bool compactSidebarEnabled() const;
    void setCompactSidebarEnabled(bool enabled);
    [[nodiscard]] QVariantMap onboarding() const { return m_onboarding; }
    [[nodiscard]] QString presentedSheet() const { return m_model ? m_model->presentedSheet() : QString(); }
    void setPresentedSheet(const QString &sheet);

    //! The settings page came on screen: the drafts start from the saved profile.
    Q_INVOKABLE void appeared();
    //! The settings page left the screen: unsaved edits go, unless a save runs.
    Q_INVOKABLE void disappeared();
    Q_INVOKABLE void dismissSheet() { setPresentedSheet(QString()); }
    //! How many columns of preference cards fit the width: three at most, one at least.
    [[nodiscard]] Q_INVOKABLE int cardGridColumnCount(qreal availableWidth) const;

    Q_INVOKABLE void updateDisplayName(const QString &text);
    Q_INVOKABLE void updateHandle(const QString &text);
    Q_INVOKABLE void updateRoleTitle(const QString &text);
    Q_INVOKABLE void updateStatusLine(const QString &text);
    Q_INVOKABLE void removePhoto();
    //! The picture picker's answer: the first file becomes the picture draft, or its error is shown.
    Q_INVOKABLE void importPhoto(const QList<QUrl> &urls);
    Q_INVOKABLE void reportPhotoPickerFailure(const QString &description);
    Q_INVOKABLE void saveProfile();
    //! The profile gate's Continue: saves while the drafts pass the profile rules.
    Q_INVOKABLE void submitProfile();
    Q_INVOKABLE void cancelProfileEdits();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void usePreviewFallback();
    //! The push switch: ignored while it cannot be used.
    Q_INVOKABLE void setPushNotificationsEnabled(bool enabled);

signals:
    //! The model was set or cleared, and with it `isReady`.
    void contextChanged();
    void profileChanged();
    void workspaceChanged();
    void notificationsChanged();
    void onboardingChanged();
    void presentedSheetChanged();
    //! The model's own value, passed on.
    void compactSidebarEnabledChanged();

private:
    void refresh();
    void publish(const QVariantMap &profile, const QVariantMap &workspace, const QVariantMap &notifications,
        const QVariantMap &onboarding);
    //! The context's own notice: a new user while the page is shown starts the drafts again.
    void contextValuesChanged();
    [[nodiscard]] ProfileDraftForm *profileForm() const;

    QPointer<SettingsScreenContext> m_model;
    QList<QMetaObject::Connection> m_connections;
    QVariantMap m_profile;
    QVariantMap m_workspace;
    QVariantMap m_notifications;
    QVariantMap m_onboarding;
    bool m_isShown = false;
    QString m_shownUserID;
    //! The compact sidebar setting last announced.
    bool m_compactSidebarEnabled = false;
};

} // namespace kavlo
