#pragma once
//! A strict RFC 3986 URI-reference reader for pasted join input.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace kavlo::detail {

//! One "name=value" piece of a query. A part whose percent-encoding does not decode to UTF-8 text
//! is absent, as is the value of a piece without "=".
struct UriQueryItem {
    std::optional<QString> name;
    std::optional<QString> value;
};

//! The parts of a URI reference (an absolute URI or a relative reference), decoded.
//!
//! Unlike QUrl's tolerant mode, which repairs what it is given (it would encode an inner space),
//! this reader rejects every text that is not a URI reference as written: a space, a character
//! outside ASCII or a broken percent-encoding makes the whole text "not a link". Pasted input that
//! fails here is then judged as plain text.
struct UriReference {
    //! As written; absent for a relative reference.
    std::optional<QString> scheme;
    //! Present (possibly empty) when the reference has an authority ("//..."); percent-decoded.
    std::optional<QString> host;
    //! Percent-decoded; bytes that are not UTF-8 become U+FFFD.
    QString path;
    //! In order; empty when there is no query.
    QList<UriQueryItem> queryItems;
    //! Present when the reference has "#..." and its text decodes.
    std::optional<QString> fragment;

    [[nodiscard]] static std::optional<UriReference> parse(QStringView text);
};

} // namespace kavlo::detail
