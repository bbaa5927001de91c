#include "KavloData/Supabase/Session/QtKeychainSessionSecurity.h"

#include <QDBusConnection>
#include <QObject>
#include <qt6keychain/keychain.h>

#include <coroutine>
#include <memory>

namespace kavlo {

namespace {

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

template <typename JobType> using JobPointer = std::unique_ptr<JobType, DeleteLater>;

template <typename JobType> JobPointer<JobType> makeJob(const KeychainItemQuery &query)
{
    JobPointer<JobType> job(new JobType(query.service));
    // The job is owned here and deleted only after the awaiting coroutine has read its outcome.
    job->setAutoDelete(false);
    // Never keep the session in a plain-text settings file when no secret store is reachable.
    job->setInsecureFallback(false);
    job->setKey(query.account);
    return job;
}

// Awaits a job's `finished`. Connected before the job starts, because QtKeychain may finish a job
// inside `start()` (for instance when it finds no backend); queued, so the coroutine resumes after
// QtKeychain's own emission has returned and never runs while QtKeychain is still on the stack.
class JobFinished final {
public:
    explicit JobFinished(QKeychain::Job &job)
    {
        m_connection = QObject::connect(
            &job, &QKeychain::Job::finished, &job,
            [this] {
                m_finished = true;
                if (const auto waiter = std::exchange(m_waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }
    ~JobFinished() { QObject::disconnect(m_connection); }
    JobFinished(const JobFinished &) = delete;
    JobFinished &operator=(const JobFinished &) = delete;

    struct Awaiter {
        JobFinished &self;
        bool await_ready() const noexcept { return self.m_finished; }
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { self.m_waiter = waiter; }
        void await_resume() const noexcept { }
    };
    [[nodiscard]] Awaiter wait() { return Awaiter { *this }; }

private:
    QMetaObject::Connection m_connection;
    std::coroutine_handle<> m_waiter;
    bool m_finished = false;
};

std::int32_t statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return KeychainStatus::success;
    case QKeychain::EntryNotFound:
        return KeychainStatus::itemNotFound;
    case QKeychain::AccessDenied:
        return KeychainStatus::authFailed;
    case QKeychain::AccessDeniedByUser:
        return KeychainStatus::userCanceled;
    case QKeychain::NoBackendAvailable:
        return KeychainStatus::notAvailable;
    case QKeychain::NotImplemented:
        return KeychainStatus::unimplemented;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    return KeychainStatus::internalComponent;
}

KeychainCallStatus callStatusOf(const QKeychain::Job &job)
{
    std::int32_t status = statusOf(job.error());
    // QtKeychain reports a session bus it cannot reach as an error of its own ("Could not
    // connect"); without a session bus there is no Secret Service at all.
    if (status == KeychainStatus::internalComponent && !QDBusConnection::sessionBus().isConnected())
        status = KeychainStatus::notAvailable;
    return { status, status == KeychainStatus::success ? QString() : job.errorString().trimmed() };
}

template <typename JobType> QCoro::Task<void> run(JobType &job)
{
    JobFinished finished(job);
    job.start();
    co_await finished.wait();
}

QCoro::Task<KeychainCallStatus> write(KeychainItemQuery query, QByteArray data)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(query);
    job->setBinaryData(data);
    co_await run(*job);
    co_return callStatusOf(*job);
}

} // namespace

QCoro::Task<KeychainCopyResult> QtKeychainSessionSecurity::copyMatching(KeychainItemQuery query)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(query);
    co_await run(*job);
    const KeychainCallStatus outcome = callStatusOf(*job);
    KeychainCopyResult result { outcome.status, outcome.message, std::nullopt };
    if (outcome.status == KeychainStatus::success)
        result.data = job->binaryData();
    co_return result;
}

QCoro::Task<KeychainCallStatus> QtKeychainSessionSecurity::add(KeychainItemQuery query, QByteArray data)
{
    // The Secret Service has no accessibility classes; an item is readable while its collection
    // is unlocked, which the login keyring is from the first unlock of the session.
    co_return co_await write(std::move(query), std::move(data));
}

QCoro::Task<KeychainCallStatus> QtKeychainSessionSecurity::update(KeychainItemQuery query, QByteArray data)
{
    auto probe = makeJob<QKeychain::ReadPasswordJob>(query);
    co_await run(*probe);
    if (probe->error() != QKeychain::NoError)
        co_return callStatusOf(*probe);
    co_return co_await write(std::move(query), std::move(data));
}

QCoro::Task<KeychainCallStatus> QtKeychainSessionSecurity::remove(KeychainItemQuery query)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(query);
    co_await run(*job);
    co_return callStatusOf(*job);
}

} // namespace kavlo
