#pragma once
//! The one base of every error Kavlo throws: a user-facing description and a `what()` for logs.

#include <QByteArray>
#include <QString>

#include <exception>

namespace kavlo {

// Every error the system throws derives from this class, so a single `catch (const KavloError &)`
// turns any failure into the message a screen shows. The description is the complete sentence a
// user sees; subclasses build it from their case when they are constructed.
class KavloError : public std::exception {
public:
    explicit KavloError(QString description)
        : m_description(std::move(description))
        , m_utf8(m_description.toUtf8())
    {
    }

    [[nodiscard]] const QString &description() const noexcept { return m_description; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }
    //! The number reports name this error's case by (see KavloErrorIdentity): a type of several
    //! cases gives the position of its `kind()` among them, or another fixed number per case; a
    //! type of one case keeps this 0.
    [[nodiscard]] virtual int caseCode() const noexcept { return 0; }

private:
    QString m_description;
    QByteArray m_utf8;
};

} // namespace kavlo
