#pragma once
//! Symbol names (the model keeps them as data) mapped to glyphs of the icon font.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kavlo {

//! The glyph of a symbol name, or none when the table lacks the name.
[[nodiscard]] std::optional<char32_t> kavloSymbolCodePoint(QStringView name);
//! Every name the table knows, in table order.
[[nodiscard]] QStringList kavloSymbolNames();
//! The glyph drawn for a name the table lacks: a circled question mark, so a gap is visible.
inline constexpr char32_t kavloSymbolFallbackCodePoint = 0xF625;
//! The text to draw for a name: its glyph, or the fallback glyph.
[[nodiscard]] QString kavloSymbolGlyph(QStringView name);

//! QML's access to the table: `KavloSymbols.glyph("paperclip")`, drawn in `KavloSymbols.family`.
class KavloSymbolsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KavloSymbols)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit KavloSymbolsObject(QObject *parent = nullptr);
    [[nodiscard]] QString family() const;
    Q_INVOKABLE QString glyph(const QString &name) const { return kavloSymbolGlyph(name); }
    Q_INVOKABLE bool contains(const QString &name) const { return kavloSymbolCodePoint(name).has_value(); }
    //! Every name of the table, for galleries.
    Q_INVOKABLE QStringList names() const { return kavloSymbolNames(); }
};

} // namespace kavlo
