#pragma once
//! The workspace slug rules: a slug from a typed name, and a slug read from pasted text or a link.

#include <QString>

namespace kavlo::WorkspaceSlugFormatter {

//! The slug for typed text: lower-case ASCII letters and digits joined by single "-", with no "-"
//! at either end; "" when nothing usable remains (" North Star " gives "north-star").
[[nodiscard]] QString normalize(const QString &text);

//! A slug read from pasted text or a web address (its last path segment); "" when the text is an
//! invite link (an invite item in its query, or a first path segment "join") or yields nothing.
[[nodiscard]] QString normalizeJoinInput(const QString &text);

} // namespace kavlo::WorkspaceSlugFormatter
