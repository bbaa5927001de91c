#pragma once
//! Where the screens' file pickers get their answer: the platform's file dialog, or, in tests, a
//! fake that answers with files or a cancel.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace kavlo {

//! What a picker asks for.
struct FilePickRequest {
    QString title;
    bool allowsMultipleSelection = false;
    bool imagesOnly = false;
};

//! What a picker answers: the picked files, nothing (a cancel), or the picker's own failure.
struct FilePickAnswer {
    QList<QUrl> urls;
    std::optional<QString> errorDescription;

    [[nodiscard]] static FilePickAnswer cancelled() { return {}; }
};

// KavloFilePicker (QML) asks this singleton first: with a fake installed, the fake answers at once
// and no dialog is made; without one the picker opens QtQuick.Dialogs' FileDialog. The fake is
// process-wide, for tests that drive screens without a person to click a dialog.
class FilePickerSeam : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Fake = std::function<FilePickAnswer(const FilePickRequest &)>;

    explicit FilePickerSeam(QObject *parent = nullptr);

    //! Installs the fake (an empty function removes it).
    static void setFake(Fake fake);
    //! The requests the fake answered since it was installed, oldest first.
    [[nodiscard]] static QList<FilePickRequest> fakeRequests();

    [[nodiscard]] Q_INVOKABLE bool hasFake() const;
    //! The fake's answer as a map: "urls" (a list of URLs), "error" (text, empty for none),
    //! "cancelled" (true when neither files nor an error came back).
    [[nodiscard]] Q_INVOKABLE QVariantMap answer(const QString &title, bool allowsMultipleSelection, bool imagesOnly);
};

} // namespace kavlo
