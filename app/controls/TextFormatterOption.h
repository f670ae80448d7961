#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// Paragraph alignment, by its raw value.
enum class JustificationSide { Full, Left, Right, Center };

QString rawValue(JustificationSide side);
// The side of exactly this raw value ("Full", "Left", "Right", "Center").
std::optional<JustificationSide> justificationSideFromRawValue(const QString &raw);

// One formatting step of a body editor: what the strip's buttons, the
// shortcuts and the link editor ask of the document.
class TextFormatterOption {
public:
    enum class Kind {
        font,
        fontSize,
        justify,
        hyperlink,
        insertImage,
        bold,
        italics,
        underline,
        indent,
        outdent,
        orderedList,
        unorderedList,
    };

    // A font's display name, as the font pop-up lists it.
    static TextFormatterOption font(const QString &name) { return { Kind::font, name }; }
    // A size of the legacy scale of HTML fonts (1 to 7); no bound applied.
    static TextFormatterOption fontSize(int size) { return { Kind::fontSize, {}, size }; }
    static TextFormatterOption justify(JustificationSide side) { return { Kind::justify, {}, 0, side }; }
    // With an address the selection becomes a link to it; without, its link goes.
    static TextFormatterOption hyperlink(std::optional<QString> address)
    {
        TextFormatterOption option(Kind::hyperlink, address.value_or(QString()));
        option.m_hasAddress = address.has_value();
        return option;
    }
    static TextFormatterOption insertImage(const QString &source) { return { Kind::insertImage, source }; }
    static TextFormatterOption plain(Kind kind) { return TextFormatterOption(kind); }

    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    int number() const { return m_number; }
    JustificationSide side() const { return m_side; }
    // The hyperlink's address, when it has one.
    std::optional<QString> address() const;

    // The page command that performs the option and its arguments.
    struct Command {
        QString name;
        QJsonObject arguments;
    };
    Command command() const;

private:
    TextFormatterOption(Kind kind, QString text = {}, int number = 0, JustificationSide side = JustificationSide::Left)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_number(number)
        , m_side(side)
    {
    }

    Kind m_kind;
    QString m_text;
    int m_number;
    JustificationSide m_side;
    bool m_hasAddress = false;
};

} // namespace orvanta
