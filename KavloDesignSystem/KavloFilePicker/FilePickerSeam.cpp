/*
 * Answers a file picker's request from a process-wide fake and turns the result into a map QML can
 * read. Every instance shares one state, holding the fake and the requests it was given.
 */
#include "KavloDesignSystem/KavloFilePicker/FilePickerSeam.h"

namespace kavlo {

namespace {

struct FakeState {
    FilePickerSeam::Fake fake;
    QList<FilePickRequest> requests;
};

FakeState &fakeState()
{
    static FakeState state;
    return state;
}

} // namespace

FilePickerSeam::FilePickerSeam(QObject *parent)
    : QObject(parent)
{
}

void FilePickerSeam::setFake(Fake fake)
{
    // The whole state is replaced, so the request log starts empty with each fake, and also when
    // the fake is removed.
    fakeState() = FakeState { std::move(fake), {} };
}

QList<FilePickRequest> FilePickerSeam::fakeRequests()
{
    return fakeState().requests;
}

bool FilePickerSeam::hasFake() const
{
    return bool(fakeState().fake);
}

QVariantMap FilePickerSeam::answer(const QString &title, bool allowsMultipleSelection, bool imagesOnly)
{
    FakeState &state = fakeState();
    // Without a fake the answer is a cancel, and the request is not logged.
    if (!state.fake)
        return { { QStringLiteral("urls"), QVariantList() }, { QStringLiteral("error"), QString() },
            { QStringLiteral("cancelled"), true } };
    const FilePickRequest request { title, allowsMultipleSelection, imagesOnly };
    state.requests.append(request);
    FilePickAnswer picked = state.fake(request);
    // A single-file picker never hands over more than one file.
    if (!allowsMultipleSelection && picked.urls.size() > 1)
        picked.urls = picked.urls.mid(0, 1);
    QVariantList urls;
    for (const QUrl &url : picked.urls)
        urls.append(url);
    // An error without files is no cancel: two picked files on a single-file request give one URL
    // and false, no files and no error give true.
    return { { QStringLiteral("urls"), urls }, { QStringLiteral("error"), picked.errorDescription.value_or(QString()) },
        { QStringLiteral("cancelled"), picked.urls.isEmpty() && !picked.errorDescription } };
}

} // namespace kavlo
