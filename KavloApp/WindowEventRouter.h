#pragma once
//! Connects the main window to the rest of the process: opened links and the push relay's three
//! notifications reach the window's model here.

#include "KavloFeatures/AppModel/KavloAppModel.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace kavlo {

class PushRelay;

class WindowEventRouter final : public QObject {
    Q_OBJECT

public:
    //! Observes `relay` for as long as this object lives.
    WindowEventRouter(KavloAppModel &model, PushRelay &relay, QObject *parent = nullptr);
    ~WindowEventRouter() override;

    //! Every link the system or a second `kavlo` asks the window to open goes to the model unchanged;
    //! recognising or rejecting it is the model's job.
    void openURL(const QUrl &url);
    //! A continued web-browsing activity: its page link, when it has one, is opened like any link.
    void continueUserActivity(const std::optional<QUrl> &webpageURL);

private:
    void handleNotification(const QString &name, const QVariant &object);

    QPointer<KavloAppModel> m_model;
    QMetaObject::Connection m_observer;
};

} // namespace kavlo
