#pragma once
//! The attached objects of `KavloModal` the application holds, and the count of layers opened, which the
//! files of the keys policy read (kept in `KavloModal.cpp`, with the layers and `frontmost`).

#include <QList>
#include <QtGlobal>

class QQuickWindow;

namespace kavlo {

class KavloModalAttached;

namespace keys {

//! Every attached object of `KavloModal`, all of them on the GUI thread.
[[nodiscard]] const QList<KavloModalAttached *> &allModalAttached();
//! The opening order of the layer opened last (0 before any).
[[nodiscard]] quint64 lastLayerOpening();
//! Counts a layer opening, and answers its order.
quint64 countLayerOpening();
//! Whether keys given up by the layer opened at `order` go to the screen a navigation shows rather
//! than back to its opener (kept with the handover after a navigation).
[[nodiscard]] bool keysGoToNavigatedScreen(QQuickWindow *window, quint64 order);

} // namespace keys

} // namespace kavlo
