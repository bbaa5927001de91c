#pragma once
//! An environment variable set, or removed, for as long as the object lives.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace kavlo::test {

class ScopedEnvironment final {
public:
    //! Sets `name` to `value`, or removes it when `value` is none; the destructor puts back what was.
    ScopedEnvironment(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace kavlo::test
