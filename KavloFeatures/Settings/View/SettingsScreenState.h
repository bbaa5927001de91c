#pragma once
//! The settings screen's, profile gate's and onboarding preview's view of the application model, in
//! forms QML reads, and the one model operation behind each of their controls.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

namespace kavlo {

class KavloAppModel;

//! Which sheet the settings page shows, kept once per model so every view of settings (the page
//! and the window's overlay that draws the administration sheet) reads and clears the same choice.
class SettingsSheetChoice final : public QObject {
    Q_OBJECT

public:
    //! The model's choice, made on first use as a child of the model.
    [[nodiscard]] static SettingsSheetChoice &of(KavloAppModel &model);

    [[nodiscard]] const QString &sheet() const noexcept { return m_sheet; }
    void setSheet(const QString &sheet);

signals:
    void sheetChanged();

private:
    explicit SettingsSheetChoice(QObject *parent);
    QString m_sheet;
};

// Converts on each change of the model and keeps only presentation state of the settings page: the
// sheet it shows ("" for none, "onboardingPreview" or "inviteManagement") and whether it is on
// screen (for the draft resets on appear, on a new user and on leaving). The rules come from
// SettingsPresenter and the model; the picture import is ProfileAvatarImport.
//
// The workspace administration sheet is not the settings page's to draw: the page sets
// `presentedSheet` to "inviteManagement", and the window's overlay layer (with a state of its own
// over the same model) shows the sheet while it is so, and calls `dismissSheet()` when it closes.
// The choice is the model's (SettingsSheetChoice), so both states see it.
class SettingsScreenState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap profile READ profile NOTIFY changed)
    Q_PROPERTY(QVariantMap workspace READ workspace NOTIFY changed)
    Q_PROPERTY(QVariantMap notifications READ notifications NOTIFY changed)
    Q_PROPERTY(bool compactSidebarEnabled READ compactSidebarEnabled WRITE setCompactSidebarEnabled NOTIFY
            compactSidebarEnabledChanged)
    Q_PROPERTY(QVariantMap onboarding READ onboarding NOTIFY changed)
    Q_PROPERTY(QString presentedSheet READ presentedSheet WRITE setPresentedSheet NOTIFY presentedSheetChanged)

public:
    explicit SettingsScreenState(KavloAppModel &model, QObject *parent = nullptr);
    ~SettingsScreenState() override;

    [[nodiscard]] QVariantMap profile() const { return m_profile; }
    [[nodiscard]] QVariantMap workspace() const { return m_workspace; }
    [[nodiscard]] QVariantMap notifications() const { return m_notifications; }
    [[nodiscard]] bool compactSidebarEnabled() const;
    void setCompactSidebarEnabled(bool enabled);
    [[nodiscard]] QVariantMap onboarding() const { return m_onboarding; }
    [[nodiscard]] QString presentedSheet() const { return m_sheetChoice ? m_sheetChoice->sheet() : QString(); }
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
    void changed();
    void presentedSheetChanged();
    //! The model's own value, passed on: `changed` fires only when one of the page's maps differs.
    void compactSidebarEnabledChanged();

private:
    void refresh();
    void currentUserChanged();

    QPointer<KavloAppModel> m_model;
    QVariantMap m_profile;
    QVariantMap m_workspace;
    QVariantMap m_notifications;
    QVariantMap m_onboarding;
    QPointer<SettingsSheetChoice> m_sheetChoice;
    bool m_isShown = false;
    QString m_shownUserID;
};

} // namespace kavlo
