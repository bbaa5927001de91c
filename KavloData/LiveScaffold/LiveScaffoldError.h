#pragma once
//! The live scaffold's failure for what it does not offer, carrying its complete message.

#include "KavloCore/Foundation/KavloError.h"

#include <QString>

namespace kavlo {

// One case, `unavailable`, whose text is the whole sentence a user sees ("This workspace is not
// available in the scaffold."); each throwing operation supplies its own. Deliberately without
// equality: callers tell failures apart by type and show the description.
class LiveScaffoldError final : public KavloError {
public:
    enum class Kind { unavailable };

    //! `message` is used unchanged as the description.
    [[nodiscard]] static LiveScaffoldError unavailable(QString message)
    {
        return LiveScaffoldError(std::move(message));
    }

    [[nodiscard]] Kind kind() const noexcept { return Kind::unavailable; }

private:
    explicit LiveScaffoldError(QString message)
        : KavloError(std::move(message))
    {
    }
};

} // namespace kavlo
