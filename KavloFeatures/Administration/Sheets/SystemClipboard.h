#pragma once
//! The desktop's clipboard behind the copy actions' seam.

#include "KavloFeatures/Administration/View/ClipboardCopy.h"

namespace kavlo {

// Plain text on the clipboard of the running QGuiApplication (X11 and Wayland keep the selection
// separate; only the clipboard proper is used). Without an application nothing is written and the
// read-back is empty, so the copy reports a failure.
class SystemClipboard final : public ClipboardSeam {
public:
    void setText(const QString &text) override;
    [[nodiscard]] QString text() const override;
};

} // namespace kavlo
