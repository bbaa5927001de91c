#pragma once
//! A file's size as the screens show it under an attachment: a staged file, a message's file and a
//! task's file alike.

#include <QLocale>
#include <QString>

namespace kavlo {

//! A byte count the way a file browser shows it: decimal units (1 KB is 1000 bytes), "Zero KB",
//! "1 byte", "999 bytes", "2 KB", "1.5 MB", "1.23 GB"; numbers written as `locale` writes them. A
//! negative count counts as zero.
[[nodiscard]] QString formattedFileByteCount(qint64 byteCount, const QLocale &locale = QLocale());

} // namespace kavlo
