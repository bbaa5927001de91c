#pragma once
//! Texts put together for a screen reader.

#include <QStringList>

namespace kavlo {

//! The parts as one text a reader speaks as sentences: each part trimmed, blank ones left out, and a
//! full stop between two parts unless the first already ends a sentence ("Done." or "Ready?" is
//! followed by a space alone, so no part is read with two stops). The last part is left as it is.
[[nodiscard]] QString spokenSentences(const QStringList &parts);

} // namespace kavlo
